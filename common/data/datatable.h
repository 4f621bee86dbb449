#pragma once

#include "common/data/column.h"
#include "common/data/serializable.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

class DataBase;
class DataTable;

// A light handle to one row of a table; row -1 names no row. Valid while the
// table lives. Its value operations move the table's current row to it.
class DataRow
{
public:
    DataRow() = default;
    DataRow(DataTable* table, int row) : table(table), row(row) {}

    // The value of the named column in this row, or the default (see DataTable::get).
    template <typename T>
    T get(const std::string& name, const T& defaultValue) const;
    void get(const std::string& name, std::string& result, const std::string& defaultValue) const;
    // Stores the value in this row (see DataTable::set).
    template <typename T>
    void set(const std::string& name, const T& value) const;
    void set(const std::string& name, const char* value) const;
    // The key of this row; std::invalid_argument "table has no keys" for a table
    // without keys, std::bad_cast for a key column of another value type.
    template <typename T>
    T getKey() const;

    bool isValid() const { return row != -1; }
    DataTable* getTable() const { return table; }
    int getIndex() const { return row; }

private:
    DataTable* table = nullptr;
    int row = -1;
};

// A table of rows whose values live in named, typed columns, optionally with
// a key column that gives every row a unique key. Saved state is written as
// rows of such tables. Setting a value in a missing column creates it, and
// getting a missing or mistyped value gives the caller's default, so data of
// older or newer writers loads. Every value access goes through the current
// row, so even readers must not share a table between threads.
class DataTable : public Serializable
{
public:
    // Walks the rows in order; compares by index alone.
    class iterator
    {
    public:
        iterator(DataTable* table, uint64_t index) : table(table), index(index) {}

        DataRow operator*() const;
        iterator& operator++()
        {
            ++index;
            return *this;
        }
        iterator operator++(int)
        {
            iterator old = *this;
            ++index;
            return old;
        }
        iterator& operator--()
        {
            --index;
            return *this;
        }
        iterator operator--(int)
        {
            iterator old = *this;
            --index;
            return old;
        }
        iterator& operator+=(int n)
        {
            index += uint64_t(int64_t(n));
            return *this;
        }
        iterator& operator-=(int n)
        {
            index -= uint64_t(int64_t(n));
            return *this;
        }
        iterator operator+(int n) const
        {
            iterator moved = *this;
            return moved += n;
        }
        iterator operator-(int n) const
        {
            iterator moved = *this;
            return moved -= n;
        }
        bool operator==(const iterator& other) const { return index == other.index; }
        auto operator<=>(const iterator& other) const { return index <=> other.index; }

    private:
        DataTable* table;
        uint64_t index;
    };

    explicit DataTable(DataBase* database);
    // With an empty key column of that column type; an unknown type throws
    // std::runtime_error.
    DataTable(DataBase* database, int keyType);
    ~DataTable() override = default;

    // Adds a row to a table without keys; a table with keys throws
    // std::runtime_error.
    DataRow newRow();
    // Adds a row with that key. Without a key column, or for a key that is
    // present, gives a row of -1 with the reason in reason and changes
    // nothing. A key column of another value type throws std::bad_cast.
    template <typename T>
    DataRow newRow(const T& key, std::string& reason);
    // newRow for a key that the caller knows to be absent (writers of many
    // rows keep their own set of the keys): the key column is not searched.
    // A key column of another value type throws std::bad_cast.
    template <typename T>
    DataRow newRowWithNewKey(const T& key);

    // The row of that index, or a row of -1; the current row stays.
    DataRow getRow(unsigned index);
    // The row with that key, which also becomes the current row, or a row of
    // -1. A key column of another value type throws std::bad_cast. On a table
    // without keys an integer is taken as a row index.
    template <typename T>
    DataRow getRow(const T& key);
    // The current row, advancing the current row by one.
    DataRow nextRow();
    std::vector<DataRow> getRows();
    unsigned getNumRows() const { return numRows; }
    bool empty() const { return numRows == 0; }
    // Removes the row from the key column and every column; later rows move
    // up. An index at or beyond the number of rows changes nothing.
    void removeRow(unsigned index);
    // Drops every column and the key column; 0 rows, current row 0.
    void clear();

    int getCurrentRow() const { return currentRow; }
    void setCurrentRow(int row) { currentRow = row; }

    // The column of that name, or an empty pointer.
    std::shared_ptr<BaseColumn> getColumn(const std::string& name) const;
    // Stores the column under the name; std::invalid_argument unless it holds
    // one value per row.
    void setColumn(const std::string& name, const std::shared_ptr<BaseColumn>& column);
    // Drops the named column, if any.
    void removeColumn(const std::string& name);
    std::set<std::string> getColumnNames() const;
    // The key column, empty for a table without keys.
    std::shared_ptr<BaseColumn> getKeys() const { return keys; }
    // Makes the column the key column; std::invalid_argument unless it holds
    // one value per row. Uniqueness is not checked.
    void setKeys(const std::shared_ptr<BaseColumn>& column);
    DataBase* getDataBase() const { return database; }

    // The value of the named column in the current row. Never throws: a
    // missing column gives the default silently; a column of another value
    // type, a row out of range or (for ut::uuid) a text that is no uuid give
    // the default with a warning on the error channel. ut::uuid values come
    // from UUID columns and from String columns holding uuid texts.
    template <typename T>
    T get(const std::string& name, const T& defaultValue);
    void get(const std::string& name, std::string& result, const std::string& defaultValue);
    // Stores the value at the current row, creating a missing column filled
    // with defaults. A current row outside the table throws std::out_of_range
    // and a column of another value type std::bad_cast; nothing is stored then.
    template <typename T>
    void set(const std::string& name, const T& value);
    void set(const std::string& name, const char* value);

    iterator begin() { return iterator(this, 0); }
    iterator end() { return iterator(this, numRows); }

    // Has-keys flag, key column type and key column, then the columns in name
    // order, each as name, type and column. Rows and current row are not written.
    void serialize(IOutDataStream& out) const override;
    // Replaces the whole content. The rows are the key column's, or without
    // keys the longest column's; shorter columns are padded with defaults and
    // longer ones cut (with a warning). Padding may take at most a fixed
    // multiple of the bytes read: beyond that the table is left empty and
    // std::runtime_error thrown. A failure of the stream propagates and keeps
    // what was read before it.
    void deserialize(IInDataStream& in) override;

    // Text dump for debugging: a heading line with the column names, then one
    // line per row, cells left-aligned and padded with blanks.
    void print(std::ostream& out) const;

private:
    // One line on the error channel for a value that could not be read.
    static void reportReadFailure(const std::string& name, const std::exception* failure);
    void requireCurrentRow() const;
    // Sets the row count from the columns read and fits every column to it;
    // false, changing nothing, when padding would exceed its budget.
    bool fitColumnsToRows(uint64_t bytesRead);

    // Bytes of padding a load may allocate for each byte it read.
    static constexpr uint64_t paddingBytesPerByteRead = 64;

    DataBase* database = nullptr;
    unsigned numRows = 0;
    int currentRow = 0;
    std::shared_ptr<BaseColumn> keys;
    std::map<std::string, std::shared_ptr<BaseColumn>> columns;
};

template <typename T>
DataRow DataTable::newRow(const T& key, std::string& reason)
{
    static_assert(isColumnType<T>, "keys must have a column type");
    if (!keys)
    {
        reason = "Table has no keys";
        return DataRow(this, -1);
    }
    const auto& keyColumn = dynamic_cast<const Column<T>&>(*keys);
    for (const auto& stored : keyColumn.values)
    {
        if (stored == key)
        {
            reason = "Key already exists";
            return DataRow(this, -1);
        }
    }
    return newRowWithNewKey(key);
}

template <typename T>
DataRow DataTable::newRowWithNewKey(const T& key)
{
    static_assert(isColumnType<T>, "keys must have a column type");
    if (!keys)
        throw std::runtime_error("Table has no keys");
    auto& keyColumn = dynamic_cast<Column<T>&>(*keys);
    ++numRows;
    keyColumn.values.resize(numRows);
    keyColumn.values.back() = key;
    for (auto& entry : columns)
        entry.second->resize(int(numRows));
    return DataRow(this, int(numRows - 1));
}

template <typename T>
DataRow DataTable::getRow(const T& key)
{
    if (!keys)
    {
        if constexpr (std::is_integral_v<T>)
            return getRow(unsigned(key));
        else
            return DataRow(this, -1);
    }
    static_assert(isColumnType<T>, "keys must have a column type");
    const auto& keyColumn = dynamic_cast<const Column<T>&>(*keys);
    for (size_t row = 0; row < keyColumn.values.size(); ++row)
    {
        if (keyColumn.values[row] == key)
        {
            currentRow = int(row);
            return DataRow(this, int(row));
        }
    }
    return DataRow(this, -1);
}

template <typename T>
T DataTable::get(const std::string& name, const T& defaultValue)
{
    static_assert(isColumnType<T>, "values must have a column type");
    auto found = columns.find(name);
    if (found == columns.end())
        return defaultValue;
    try
    {
        if constexpr (std::is_same_v<T, ut::uuid>)
            return found->second->template get<T>(currentRow); // T: ut::uuid is complete only at instantiation
        else // row -1 widens to the largest index, so it is always out of range
            return dynamic_cast<const Column<T>&>(*found->second).values.at(size_t(int64_t(currentRow)));
    }
    catch (const std::exception& e)
    {
        reportReadFailure(name, &e);
    }
    catch (...)
    {
        reportReadFailure(name, nullptr);
    }
    return defaultValue;
}

template <typename T>
void DataTable::set(const std::string& name, const T& value)
{
    static_assert(isColumnType<T>, "values must have a column type (a 64-bit integer is long long)");
    requireCurrentRow();
    auto found = columns.find(name);
    if (found == columns.end())
    {
        auto column = std::make_shared<Column<T>>();
        column->resize(int(numRows));
        found = columns.emplace(name, std::move(column)).first;
    }
    auto& column = dynamic_cast<Column<T>&>(*found->second);
    column.values.at(size_t(currentRow)) = value;
}

template <typename T>
T DataRow::get(const std::string& name, const T& defaultValue) const
{
    table->setCurrentRow(row);
    return table->get<T>(name, defaultValue);
}

inline void DataRow::get(const std::string& name, std::string& result, const std::string& defaultValue) const
{
    table->setCurrentRow(row);
    table->get(name, result, defaultValue);
}

template <typename T>
void DataRow::set(const std::string& name, const T& value) const
{
    table->setCurrentRow(row);
    table->set<T>(name, value);
}

inline void DataRow::set(const std::string& name, const char* value) const
{
    table->setCurrentRow(row);
    table->set(name, value);
}

template <typename T>
T DataRow::getKey() const
{
    auto keys = table->getKeys();
    if (!keys)
        throw std::invalid_argument("table has no keys");
    return dynamic_cast<const Column<T>&>(*keys).values.at(size_t(int64_t(row)));
}

inline DataRow DataTable::iterator::operator*() const
{
    return table->getRow(unsigned(index));
}
