// The binary, table and XML forms of BlockPlan and its graph dump.

#include "common/entity/plan/blockplan.h"

#include "common/data/column.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/util/diagnostics/files.h"
#include "common/util/diagnostics/filesecurer.h"
#include "common/util/diagnostics/log.h"
#include "common/util/math/cartesiandirection.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/util/work/format.h"

#include <boost/property_tree/ptree.hpp>

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

namespace
{

// Parent index, then the item's index, two durabilities and its 39-byte block.
constexpr uint64_t minimumEntryBytes = 4 + 4 + 4 + 4 + 39;

bool isFinite(const glm::vec3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Checks what every reader takes from outside before the items become a plan:
// refuses boxes whose corners, size or volume are not finite and the largest
// int as an index.
void checkReadItem(const BlockPlanItem& item)
{
    if (item.index == std::numeric_limits<int>::max())
        throw std::runtime_error("plan holds a block index out of range");
    const Box& box = item.block.getBox();
    if (!isFinite(box.lower) || !isFinite(box.upper))
        throw std::runtime_error("plan holds a block with a non-finite coordinate");
    if (!item.block.hasFiniteGeometry())
        throw std::runtime_error("plan holds a block with a non-finite size or volume");
}

// The cell of a column in a row: the default for a missing column; a column of
// another type throws std::bad_cast, a row beyond the column std::out_of_range.
template <typename T>
T readCell(const DataTable& table, const std::string& name, unsigned row, const T& defaultValue)
{
    std::shared_ptr<BaseColumn> column = table.getColumn(name);
    if (!column)
        return defaultValue;
    return T(dynamic_cast<const Column<T>&>(*column).values.at(row));
}

bool isDirection(int value)
{
    return value >= 0 && value <= 5;
}

} // namespace

void BlockPlan::adoptItems(std::vector<BlockPlanItem>& read, const std::vector<int>& parentIndices)
{
    for (const BlockPlanItem& item : read)
        checkReadItem(item);
    buildTree(parentIndices, read);
    setItems(std::move(read));
}

void BlockPlan::serialize(IOutDataStream& out) const
{
    out << int32_t(indexCounter) << accumulateHealth << convex << int32_t(items.size());
    for (const BlockPlanItem& item : items)
    {
        out << int32_t(item.parent ? item.parent->index : -1);
        item.serialize(out);
    }
}

void BlockPlan::deserialize(IInDataStream& in)
{
    BlockPlan read;
    int32_t counter = 0;
    int32_t count = 0;
    in >> counter >> read.accumulateHealth >> read.convex >> count;
    if (count < 0)
        throw std::runtime_error("plan stream holds a negative block count");
    in.requireRemaining(uint64_t(count) * minimumEntryBytes);

    std::vector<BlockPlanItem> parts;
    std::vector<int> parentIndices;
    parts.reserve(size_t(count));
    parentIndices.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        int32_t parentIndex = -1;
        in >> parentIndex;
        parentIndices.push_back(parentIndex);
        parts.emplace_back(nullptr, 1);
        parts.back().deserialize(in);
    }

    read.adoptItems(parts, parentIndices);
    // The stored counter is not kept: it follows the indices read.
    read.refreshDerivedData();
    *this = std::move(read);
}

void BlockPlan::toDataTable(DataTable& itemTable, DataTable& metaTable) const
{
    DataRow meta = metaTable.newRow();
    meta.set("accumulate_health", accumulateHealth);
    meta.set("convex", convex);
    meta.set("index_counter", indexCounter);

    // The keys written so far, so that a large plan is not written in
    // quadratic time by newRow's search of the key column.
    std::unordered_set<int> writtenKeys;
    const auto keyColumn = std::dynamic_pointer_cast<Column<int>>(itemTable.getKeys());
    if (keyColumn)
        writtenKeys.insert(keyColumn->values.begin(), keyColumn->values.end());
    for (const BlockPlanItem& item : items)
    {
        const char* reason = nullptr;
        if (!itemTable.getKeys())
            reason = "Table has no keys";
        else if (!writtenKeys.insert(int(item.index)).second)
            reason = "Key already exists";
        if (reason)
            throw std::runtime_error(
                ut::format("BlockPlan Table: Error creating new row with key %d: %s", item.index, reason));
        DataRow row = itemTable.newRowWithNewKey(int(item.index));
        const Block::Block& block = item.block;
        const ShapedBox& box = block.getBox();
        row.set("parent", int(item.parent ? item.parent->index : -1));
        row.set("color", block.getColor());
        row.set("durability", item.durability);
        row.set("max_durability", item.maxDurability);
        row.set("block_lower", box.lower);
        row.set("block_upper", box.upper);
        row.set("block_index", int(block.getBlockTypeNumber()));
        row.set("block_look", char(box.look.type));
        row.set("block_up", char(box.up.type));
        row.set("block_material", int(block.getMaterial().value()));
    }
}

void BlockPlan::fromDataTable(DataTable& itemTable, DataTable& metaTable)
{
    BlockPlan read;
    read.accumulateHealth = readCell(metaTable, "accumulate_health", 0, true);
    read.convex = readCell(metaTable, "convex", 0, false);
    int counter = readCell(metaTable, "index_counter", 0, 0);

    std::vector<BlockPlanItem> parts;
    std::vector<int> parentIndices;
    parts.reserve(itemTable.getNumRows());
    parentIndices.reserve(itemTable.getNumRows());
    for (unsigned row = 0; row < itemTable.getNumRows(); ++row)
    {
        std::shared_ptr<BaseColumn> keys = itemTable.getKeys();
        if (!keys)
            throw std::invalid_argument("table has no keys");
        int index = dynamic_cast<const Column<int>&>(*keys).values.at(row);
        int parentIndex = readCell(itemTable, "parent", row, -1);
        Color color = readCell(itemTable, "color", row, Color(255, 255, 255, 255));
        float durability = readCell(itemTable, "durability", row, 0.0f);
        float maxDurability = readCell(itemTable, "max_durability", row, 0.0f);
        glm::vec3 lower = readCell(itemTable, "block_lower", row, glm::vec3(0.0f));
        glm::vec3 upper = readCell(itemTable, "block_upper", row, glm::vec3(0.0f));
        int blockType = readCell(itemTable, "block_index", row, 1);
        int look = readCell(itemTable, "block_look", row, char(-1));
        int up = readCell(itemTable, "block_up", row, char(-1));
        Material material(readCell(itemTable, "block_material", row, 0));

        glm::vec3 low = glm::min(lower, upper);
        glm::vec3 high = glm::max(lower, upper);

        parts.emplace_back(nullptr, blockType);
        BlockPlanItem& item = parts.back();
        item.index = index;
        item.block.setBox(low, high);
        item.block.setColor(color);
        item.durability = durability;
        item.maxDurability = maxDurability;
        item.block.setMaterial(material);
        // Values outside the six directions come only from broken tables and keep the default.
        if (isDirection(look) && isDirection(up))
        {
            CartesianDirection lookDirection{CartesianDirection::Type(look)};
            CartesianDirection upDirection{CartesianDirection::Type(up)};
            if (!lookDirection.isParallel(upDirection))
                item.block.setOrientation(MatrixLookUp(lookDirection.toVector(), upDirection.toVector()));
        }
        parentIndices.push_back(parentIndex);
    }

    read.adoptItems(parts, parentIndices);
    read.updateBounds();
    read.emptyStatistics();
    if (!read.items.empty())
    {
        int highest = std::numeric_limits<int>::min();
        for (const BlockPlanItem& item : read.items)
            highest = std::max(highest, item.index);
        read.indexCounter = std::max({0, counter, highest + 1});
    }
    *this = std::move(read);
}

void BlockPlan::toXml(boost::property_tree::ptree& node) const
{
    node.put("<xmlattr>.accumulateHealth", accumulateHealth);
    node.put("<xmlattr>.convex", convex);
    for (const BlockPlanItem& item : items)
    {
        boost::property_tree::ptree& element = node.add_child("item", boost::property_tree::ptree());
        element.put_value("");
        element.put("<xmlattr>.parent", item.parent ? item.parent->index : -1);
        item.toXml(element);
    }
}

void BlockPlan::fromXml(const boost::property_tree::ptree& node)
{
    BlockPlan read;
    read.accumulateHealth = node.get_optional<bool>("<xmlattr>.accumulateHealth").value_or(true);
    read.convex = node.get_optional<bool>("<xmlattr>.convex").value_or(true);

    std::vector<BlockPlanItem> parts;
    std::vector<int> parentIndices;
    for (const auto& [name, child] : node)
    {
        if (name != "item")
            continue;
        parts.emplace_back(nullptr, 1);
        parts.back().fromXml(child);
        parentIndices.push_back(child.get_optional<int>("<xmlattr>.parent").value_or(-1));
    }

    read.adoptItems(parts, parentIndices);
    // The XML form holds no durability: every block starts undamaged.
    read.updateDurabilities();
    read.refreshDerivedData();
    *this = std::move(read);
}

std::string BlockPlan::toGraphviz() const
{
    std::ostringstream text;
    text.imbue(std::locale::classic());
    text << "digraph G {\n";
    for (const BlockPlanItem& item : items)
    {
        std::string label = ut::format("%i\n HP: %d\n Base HP: %d\n", item.index, item.maxDurability,
                                       float(ownDurability(item)));
        text << '"' << item.index << "\" [color=lightblue1,style=filled,label=\"" << label << "\"];\n";
    }
    for (const BlockPlanItem& item : items)
    {
        for (const BlockPlanItem* child : item.children)
            text << item.index << " -> " << child->index << " [label=\"\"]\n";
    }
    text << "}";
    return text.str();
}

void BlockPlan::saveGraphviz(const boost::filesystem::path& folder, const std::string& fileName) const
{
    // Only a plain name inside the folder: no separators, no parent steps, no drive.
    const boost::filesystem::path path = ut::fileInFolder(folder, fileName);

    FileSecurer securer;
    securer.prepareWrite(path, 0);
    const boost::filesystem::path written = securer.backupPath();
    if (!ut::writeFile(written, toGraphviz()))
    {
        // A cut-short file must never replace the good one.
        securer.disarm();
        ut::removeFileQuietly(written);
        throw std::runtime_error("Unable to write graph file " + ut::quoted(path));
    }
}
