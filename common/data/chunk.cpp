#include "common/data/chunk.h"

#include "common/util/diagnostics/files.h"
#include "common/util/diagnostics/filesecurer.h"
#include "common/util/diagnostics/log.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <istream>
#include <limits>
#include <ostream>
#include <stdexcept>

namespace fs = boost::filesystem;

namespace
{

constexpr int64_t headerSize = 12;
// Data of an input of unknown length is read in pieces of this size, so a
// forged size allocates no more than the input really holds plus one piece.
constexpr int64_t readPiece = int64_t(1) << 20;

[[noreturn]] void throwReadFailure(const std::istream& in)
{
    if (in.eof())
        throw std::out_of_range("Unexpected end of file");
    throw std::out_of_range("An error occurred reading the file");
}

void checkInput(const std::istream& in)
{
    if (!in.good())
        throwReadFailure(in);
}

// Bytes between the read position and the end of the input, or -1 when the
// input cannot tell. Leaves the read position and the stream state alone.
int64_t bytesLeft(std::istream& in)
{
    std::streambuf* buffer = in.rdbuf();
    if (!buffer || !in.good())
        return -1;
    const std::streampos here = buffer->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(-1))
        return -1;
    const std::streampos end = buffer->pubseekoff(0, std::ios::end, std::ios::in);
    buffer->pubseekpos(here, std::ios::in);
    if (end == std::streampos(-1))
        return -1;
    return int64_t(end - here);
}

// Appends size bytes of the input to data.
void readData(std::istream& in, int64_t size, DataStream& data)
{
    const int64_t available = bytesLeft(in);
    if (available >= 0 && size > available)
    {
        in.setstate(std::ios::eofbit | std::ios::failbit);
        return;
    }
    const int64_t piece = available >= 0 ? size : std::min(size, readPiece);
    std::vector<char> block(static_cast<size_t>(piece));
    for (int64_t left = size; left > 0;)
    {
        const int64_t n = std::min(left, piece);
        in.read(block.data(), std::streamsize(n));
        if (in.gcount() != n)
            return;
        data.write(block.data(), unsigned(n));
        left -= n;
    }
}

} // namespace

Chunk::Chunk(int id) : id(id)
{
}

Chunk::Chunk(int id, const DataStream& data) : id(id), data(data)
{
}

Chunk::Chunk(std::istream& in)
{
    read(in);
}

int64_t Chunk::getTotalSize() const
{
    int64_t total = headerSize + int64_t(data.size());
    for (const auto& child : children)
        total += child->getTotalSize();
    return total;
}

void Chunk::write(std::ostream& out) const
{
    const int64_t total = getTotalSize();
    if (total > std::numeric_limits<int32_t>::max())
    {
        out.setstate(std::ios::badbit);
        return;
    }
    const int32_t header[3] = {id, int32_t(total), int32_t(data.size())};
    out.write(reinterpret_cast<const char*>(header), sizeof(header));
    if (data.size() > 0)
        out.write(static_cast<const char*>(data.data()), std::streamsize(data.size()));
    for (const auto& child : children)
        child->write(out);
}

void Chunk::read(std::istream& in)
{
    read(in, 0, std::numeric_limits<int64_t>::max());
}

int64_t Chunk::read(std::istream& in, int depth, int64_t limit)
{
    if (depth > maxDepth)
        throw std::out_of_range("An error occurred reading the file");

    int32_t header[3] = {};
    in.read(reinterpret_cast<char*>(header), sizeof(header));
    checkInput(in);
    id = header[0];
    const int64_t total = header[1];
    const int64_t dataSize = std::max<int64_t>(header[2], 0);
    // A child must fit into what its parent has left.
    if (depth > 0 && (total < headerSize || total > limit))
        throw std::out_of_range("Unexpected end of file");

    if (dataSize > 0)
        readData(in, dataSize, data);
    checkInput(in);

    // A total below the header and data leaves no room for children.
    for (int64_t remaining = total - dataSize - headerSize; remaining > 0;)
    {
        auto child = std::make_unique<Chunk>(0);
        remaining -= child->read(in, depth + 1, remaining);
        children.push_back(std::move(child));
    }
    return total;
}

int Chunk::addChild(std::unique_ptr<Chunk> child)
{
    const int64_t size = child->getTotalSize();
    children.push_back(std::move(child));
    return int(std::min<int64_t>(size, std::numeric_limits<int32_t>::max()));
}

Chunk* Chunk::findChild(int childId) const
{
    for (const auto& child : children)
    {
        if (child->id == childId)
            return child.get();
    }
    return nullptr;
}

bool Chunk::writeToFile(const fs::path& path) const
{
    Log::instance().trace(TraceType::io) << "writing Chunk to file: " << path << std::endl;
    return writeSecured(path, 0);
}

int Chunk::loadFromFile(const fs::path& path)
{
    FileSecurer::restore(path);
    if (!ut::exists(path))
        return 1;
    Log::instance().trace(TraceType::io) << "loading Chunk from file: " << path << std::endl;
    std::ifstream in(path.string(), std::ios::binary);
    read(in);
    return 0;
}

bool Chunk::writeSecured(const fs::path& path, int count) const
{
    FileSecurer securer;
    securer.prepareWrite(path, count);
    const fs::path file = securer.backupPath();

    bool written = false;
    {
        std::ofstream out(file.string(), std::ios::binary | std::ios::trunc);
        if (out.is_open())
        {
            write(out);
            out.flush();
            out.close();
            written = !out.fail();
        }
    }
    if (!written)
    {
        // A short file must never be moved over a good one.
        securer.disarm();
        boost::system::error_code ignored;
        if (fs::is_regular_file(file, ignored))
            fs::remove(file, ignored);
        ut::err << "Error: Writing of file " << file << " failed, " << path << " was not saved." << std::endl;
        return false;
    }
    if (!securer.complete())
    {
        ut::err << "Error: Saving of file " << path << " failed." << std::endl;
        return false;
    }
    return true;
}
