#include "common/data/database.h"

#include "common/data/chunk.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/util/diagnostics/filesecurer.h"
#include "common/util/diagnostics/log.h"

#include <boost/filesystem.hpp>

#include <fstream>
#include <stdexcept>
#include <string>

namespace fs = boost::filesystem;

namespace
{

// A file name for a table: path separators, control characters and ".." are
// replaced, so the name is one entry of the folder.
std::string fileNameOf(const std::string& table)
{
    std::string name;
    for (char c : table)
    {
        const auto byte = static_cast<unsigned char>(c);
        name += (byte < 0x20 || byte == 0x7f || c == '/' || c == '\\') ? '_' : c;
    }
    for (auto at = name.find(".."); at != std::string::npos; at = name.find("..", at))
        name.replace(at, 2, "__");
    if (name.empty() || name == ".")
        name = "_";
    return name;
}

} // namespace

DataBase::~DataBase() = default;

DataTable* DataBase::findTable(const std::string& name) const
{
    auto found = tables.find(name);
    return found == tables.end() ? nullptr : found->second.get();
}

DataTable* DataBase::getTable(const std::string& name) const
{
    if (DataTable* table = findTable(name))
        return table;
    throw std::runtime_error("table " + name + " doesn't exist");
}

DataTable* DataBase::getOrCreateTable(const std::string& name)
{
    if (DataTable* table = findTable(name))
        return table;
    return insertNew(name, std::make_shared<DataTable>(this));
}

DataTable* DataBase::getOrCreateTable(const std::string& name, int keyType)
{
    if (DataTable* table = findTable(name))
        return table;
    return insertNew(name, std::make_shared<DataTable>(this, keyType));
}

DataTable* DataBase::createTable(const std::string& name)
{
    if (findTable(name))
        throw std::runtime_error("table " + name + " exists already");
    return insertNew(name, std::make_shared<DataTable>(this));
}

DataTable* DataBase::createTable(const std::string& name, int keyType)
{
    if (findTable(name))
        throw std::runtime_error("table " + name + " exists already");
    return insertNew(name, std::make_shared<DataTable>(this, keyType));
}

DataTable* DataBase::insertNew(const std::string& name, std::shared_ptr<DataTable> table)
{
    DataTable* created = table.get();
    tables.emplace(name, std::move(table));
    return created;
}

void DataBase::serialize(IOutDataStream& out) const
{
    version.serialize(out);
    out << unsigned(tables.size());
    for (const auto& [name, table] : tables)
    {
        out << name;
        table->serialize(out);
    }
}

void DataBase::deserialize(IInDataStream& in)
{
    version.deserialize(in);
    tables.clear();
    unsigned count = 0;
    in >> count;
    for (unsigned i = 0; i < count; ++i)
    {
        std::string name;
        in >> name;
        auto table = std::make_shared<DataTable>(this);
        table->deserialize(in);
        // The first table of a name stays.
        tables.emplace(name, std::move(table));
    }
}

bool DataBase::saveToFile(const fs::path& path, int count) const
{
    DataStream stream;
    serialize(stream);
    DataStream compressed;
    int result = stream.compress(compressed, 1);
    if (result != 0)
    {
        ut::err << "Error: Compressing " << path << " failed with code " << result << ", the file was not saved."
                << std::endl;
        return false;
    }
    return Chunk(0, compressed).writeSecured(path, count);
}

int DataBase::loadFromFile(const fs::path& path, int count)
{
    FileSecurer securer;
    bool loaded =
        securer.readNewest(path, count,
                           [this](const fs::path& file)
                           {
                               DataStream compressed;
                               {
                                   std::ifstream in(file.string(), std::ios::binary);
                                   Chunk chunk(in);
                                   compressed = std::move(chunk.getData());
                               }
                               DataStream stream;
                               int result = compressed.decompress(stream);
                               if (result < 0)
                                   throw std::runtime_error("decompression failed with code " + std::to_string(result));
                               deserialize(stream);
                               return true;
                           });
    return loaded ? 0 : 1;
}

bool DataBase::filesAvailable(const fs::path& path, int count)
{
    FileSecurer securer;
    return securer.findNewestInstance(path, count);
}

void DataBase::printTables(const fs::path& folder) const
{
    for (const auto& [name, table] : tables)
    {
        // One plain name inside the folder; a link there could still lead out.
        const fs::path file = folder / fileNameOf(name);
        boost::system::error_code error;
        if (fs::is_symlink(fs::symlink_status(file, error)))
            continue;
        std::ofstream out(file.string(), std::ios::trunc);
        if (!out.is_open())
            continue;
        table->print(out);
        out << std::endl;
    }
}
