#pragma once

#include "common/data/serializable.h"
#include "common/util/version.h"

#include <map>
#include <memory>
#include <string>

namespace boost::filesystem
{
class path;
}

class DataTable;

// A set of named data tables with a version: the unit in which state is saved.
// Objects write themselves into its tables; a database file is one chunk whose
// data is the compressed stream form. Table pointers stay valid while the
// database holds the table. No lock: one thread uses a database at a time.
class DataBase : public Serializable
{
public:
    DataBase() = default;
    DataBase(const DataBase&) = delete;
    DataBase& operator=(const DataBase&) = delete;
    ~DataBase() override;

    // The named table, or null.
    DataTable* findTable(const std::string& name) const;
    // The named table; std::runtime_error "table <name> doesn't exist" when missing.
    DataTable* getTable(const std::string& name) const;
    // The named table, created empty without keys when missing.
    DataTable* getOrCreateTable(const std::string& name);
    // The named table, created empty with a key column of that column type
    // when missing; an existing table is returned whatever its keys.
    DataTable* getOrCreateTable(const std::string& name, int keyType);
    // A new table without keys; std::runtime_error "table <name> exists already"
    // when the name is taken.
    DataTable* createTable(const std::string& name);
    // As above, with a key column of that column type.
    DataTable* createTable(const std::string& name, int keyType);
    const std::map<std::string, std::shared_ptr<DataTable>>& getTables() const { return tables; }

    // The version, then the table count and every table as name and table, in
    // name order.
    void serialize(IOutDataStream& out) const override;
    // Replaces the version and all tables. A table named twice keeps the first.
    // A failure of the stream propagates; what was read before it stays.
    void deserialize(IInDataStream& in) override;

    // Writes the database file through the file securer; count > 0 rotates over
    // the instances path.0 ... path.count. False, with a line on the error
    // channel, when the file could not be written; existing files then stay.
    bool saveToFile(const boost::filesystem::path& path, int count) const;
    // Loads the newest readable instance of the file: 0 when loaded, 1 when no
    // instance exists or none could be read (the causes are in the log). Never
    // throws for missing or damaged files.
    int loadFromFile(const boost::filesystem::path& path, int count);
    // Whether an instance of the file exists (an interrupted save is restored
    // first); no file is opened.
    static bool filesAvailable(const boost::filesystem::path& path, int count);

    // Debugging aid: every table's text dump into a file of its own in the
    // folder, named after the table with anything that could leave the folder
    // replaced. Files that cannot be written are skipped silently.
    void printTables(const boost::filesystem::path& folder) const;

    // Stored and restored, never compared: callers set it before saving and
    // test it after loading.
    Version version;

private:
    DataTable* insertNew(const std::string& name, std::shared_ptr<DataTable> table);

    std::map<std::string, std::shared_ptr<DataTable>> tables;
};
