#include "common/data/datatable.h"

#include "common/data/datastream.h"
#include "common/util/diagnostics/log.h"

#include <algorithm>
#include <climits>
#include <ostream>

namespace
{

// The text padded with blanks to width characters.
void writeCell(std::ostream& out, const std::string& text, size_t width)
{
    out << text;
    for (size_t i = text.size(); i < width; ++i)
        out << ' ';
}

std::string cellText(const BaseColumn& column, unsigned row)
{
    return row < column.size() ? column.toString(int(row)) : std::string();
}

} // namespace

DataTable::DataTable(DataBase* database) : database(database)
{
}

DataTable::DataTable(DataBase* database, int keyType) : database(database), keys(BaseColumn::FromType(keyType))
{
}

DataRow DataTable::newRow()
{
    if (keys)
        throw std::runtime_error("Table has keys. Call newRow(const T &key) instead.");
    ++numRows;
    for (auto& entry : columns)
        entry.second->resize(int(numRows));
    return DataRow(this, int(numRows - 1));
}

DataRow DataTable::getRow(unsigned index)
{
    return index < numRows ? DataRow(this, int(index)) : DataRow(this, -1);
}

DataRow DataTable::nextRow()
{
    DataRow row(this, currentRow);
    if (currentRow < INT_MAX)
        ++currentRow;
    return row;
}

std::vector<DataRow> DataTable::getRows()
{
    std::vector<DataRow> rows;
    rows.reserve(numRows);
    for (unsigned i = 0; i < numRows; ++i)
        rows.emplace_back(this, int(i));
    return rows;
}

void DataTable::removeRow(unsigned index)
{
    if (index >= numRows)
        return;
    // A column read short from a damaged file may lack the row.
    if (keys && index < keys->size())
        keys->erase(int(index));
    for (auto& entry : columns)
    {
        if (index < entry.second->size())
            entry.second->erase(int(index));
    }
    --numRows;
    currentRow = int(std::min(unsigned(currentRow), numRows - 1u));
}

void DataTable::clear()
{
    numRows = 0;
    currentRow = 0;
    keys.reset();
    columns.clear();
}

std::shared_ptr<BaseColumn> DataTable::getColumn(const std::string& name) const
{
    auto found = columns.find(name);
    return found == columns.end() ? nullptr : found->second;
}

void DataTable::setColumn(const std::string& name, const std::shared_ptr<BaseColumn>& column)
{
    if (!column || column->size() != numRows)
        throw std::invalid_argument("Number of entries in column doesn't match number of rows in table!");
    columns[name] = column;
}

void DataTable::removeColumn(const std::string& name)
{
    columns.erase(name);
}

std::set<std::string> DataTable::getColumnNames() const
{
    std::set<std::string> names;
    for (const auto& entry : columns)
        names.insert(entry.first);
    return names;
}

void DataTable::setKeys(const std::shared_ptr<BaseColumn>& column)
{
    if (!column || column->size() != numRows)
        throw std::invalid_argument("Number of entries in keys doesn't match number of rows in table!");
    keys = column;
}

void DataTable::get(const std::string& name, std::string& result, const std::string& defaultValue)
{
    result = get<std::string>(name, defaultValue);
}

void DataTable::set(const std::string& name, const char* value)
{
    set<std::string>(name, std::string(value ? value : ""));
}

void DataTable::requireCurrentRow() const
{
    if (currentRow < 0 || unsigned(currentRow) >= numRows)
        throw std::out_of_range("DataTable row " + std::to_string(currentRow) + " is not a row of a table with " +
                                std::to_string(numRows) + " rows");
}

void DataTable::reportReadFailure(const std::string& name, const std::exception* failure)
{
    std::string line =
        failure ? "Warning: Exception while reading " + name + " from data column: " + failure->what() +
                      ", returning default"
                : "Warning: Unknown exception while reading " + name + " from data column, returning default";
    ut::err << line << std::endl;
}

void DataTable::serialize(IOutDataStream& out) const
{
    out << bool(keys);
    if (keys)
    {
        out << keys->getType();
        keys->serialize(out);
    }
    out << unsigned(columns.size());
    for (const auto& [name, column] : columns)
    {
        out << name << column->getType();
        column->serialize(out);
    }
}

void DataTable::deserialize(IInDataStream& in)
{
    clear();
    const int start = in.getReadPosition();
    auto bytesRead = [&] { return uint64_t(int64_t(in.getReadPosition()) - start); };
    try
    {
        bool hasKeys = false;
        in >> hasKeys;
        if (hasKeys)
        {
            int type = 0;
            in >> type;
            auto column = BaseColumn::FromType(type);
            keys = column;
            column->deserialize(in);
        }
        unsigned count = 0;
        in >> count;
        for (unsigned i = 0; i < count; ++i)
        {
            std::string name;
            int type = 0;
            in >> name >> type;
            auto column = BaseColumn::FromType(type);
            column->deserialize(in);
            columns[name] = column;
        }
    }
    catch (...)
    {
        if (!fitColumnsToRows(bytesRead()))
            clear();
        throw;
    }
    if (!fitColumnsToRows(bytesRead()))
    {
        clear();
        throw std::runtime_error("Data table columns are too short for its rows: padding them would take more "
                                 "memory than the table's data allows");
    }
}

bool DataTable::fitColumnsToRows(uint64_t bytesRead)
{
    // The key column gives the rows where there is one; else the longest
    // column does, so the count does not depend on the order of the columns.
    unsigned rows = 0;
    if (keys)
        rows = keys->size();
    else
        for (const auto& entry : columns)
            rows = std::max(rows, entry.second->size());

    // Padding is paid for by the data read: a short stream that claims many
    // rows cannot make the load allocate without bound.
    const uint64_t budget = paddingBytesPerByteRead * bytesRead;
    uint64_t needed = 0;
    for (const auto& entry : columns)
    {
        if (entry.second->size() < rows)
            needed += uint64_t(rows - entry.second->size()) * entry.second->getCellBytes();
        if (needed > budget)
            return false;
    }

    numRows = rows;

    std::string padded;
    std::string cut;
    for (auto& [name, column] : columns)
    {
        if (column->size() == numRows)
            continue;
        std::string& list = column->size() < numRows ? padded : cut;
        list += (list.empty() ? "" : ", ") + name;
        column->resize(int(numRows));
    }
    if (!padded.empty() || !cut.empty())
    {
        std::string line = "Warning: Data table columns";
        if (!padded.empty())
            line += " shorter than its " + std::to_string(numRows) + " rows were padded with defaults: " + padded;
        if (!cut.empty())
            line += std::string(padded.empty() ? "" : ";") + " longer than its " + std::to_string(numRows) +
                    " keys were cut: " + cut;
        ut::err << line << std::endl;
    }
    return true;
}

void DataTable::print(std::ostream& out) const
{
    size_t keyWidth = keys ? keys->getMaxStringLength() + 5 : 0;
    std::vector<std::pair<const BaseColumn*, size_t>> layout;
    for (const auto& [name, column] : columns)
        layout.emplace_back(column.get(), std::max<size_t>(name.size(), column->getMaxStringLength()) + 5);

    if (keys)
        writeCell(out, "", keyWidth);
    size_t i = 0;
    for (const auto& entry : columns)
        writeCell(out, entry.first, layout[i++].second);
    out << std::endl;

    std::vector<unsigned> order;
    if (keys)
    {
        order = keys->getSortedIndices();
    }
    else
    {
        for (unsigned row = 0; row < numRows; ++row)
            order.push_back(row);
    }
    for (unsigned row : order)
    {
        if (keys)
            writeCell(out, keys->toString(int(row)), keyWidth);
        for (const auto& [column, width] : layout)
            writeCell(out, cellText(*column, row), width);
        out << std::endl;
    }
}
