// The update events of cp::Plan: taking them over on the receiving side, and
// the block-level comparison of a received whole plan.
#include "common/entity/plan/plan.h"

#include "common/data/datastream.h"
#include "common/entity/plan/blockplan.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/util/uuid.h"
#include "common/world/items/material.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <unordered_set>

namespace cp
{

namespace
{

// Smallest stream size of one entry of the counted events, so that a count
// is checked against the bytes left before anything is reserved.
constexpr uint64_t addedEntrySize = 55;
constexpr uint64_t removedEntrySize = 4;
constexpr uint64_t ratioEntrySize = 8;
constexpr uint64_t changedEntrySize = 43;

void requireEntries(IInDataStream& in, uint64_t count, uint64_t entrySize)
{
    if (count > in.remaining() / entrySize)
        in.requireRemaining(in.remaining() + 1);
}

bool boxDiffers(const Box& a, const Box& b)
{
    for (int axis = 0; axis < 3; ++axis)
    {
        if (std::abs(a.lower[axis] - b.lower[axis]) > 0.001f)
            return true;
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        if (std::abs(a.upper[axis] - b.upper[axis]) > 0.001f)
            return true;
    }
    return false;
}

} // namespace

void Plan::readUpdate(IInDataStream& in)
{
    uint8_t code = 0;
    in >> code;
    switch (code)
    {
    case Full:
        deserialize(in);
        planChanged(true, false, true);
        break;
    case BlocksAdded:
    case BlocksBuilt:
        readBlocksAdded(in, code == BlocksBuilt);
        break;
    case BlocksRemoved:
    {
        uint32_t count = 0;
        in >> count;
        requireEntries(in, count, removedEntrySize);
        std::vector<int32_t> indices(count);
        for (int32_t& index : indices)
            in >> index;
        removeBlocks(indices);
        break;
    }
    case SubTreeDeleted:
    {
        int32_t index = 0;
        in >> index;
        deleteSubTree(index);
        break;
    }
    case BlockDurability:
        readDurability(in);
        break;
    case BlockChanged:
        readBlockChanged(in);
        break;
    case BlockDestroyed:
    {
        int32_t index = 0;
        int32_t source = 0;
        in >> index >> source;
        markBlockDestroyed(index, source);
        break;
    }
    case PlanReplaced:
    {
        BlockPlan read;
        read.deserialize(in);
        applyPlan(std::move(read));
        break;
    }
    case DurabilityRatios:
        readDurabilityRatios(in);
        break;
    case BlocksChanged:
        readBlocksChanged(in);
        break;
    case DurabilityLimited:
    {
        float fraction = 1.0f;
        in >> fraction;
        limitDurability(fraction);
        break;
    }
    default:
        break;
    }
}

void Plan::readBlocksAdded(IInDataStream& in, bool built)
{
    uint32_t count = 0;
    in >> count;
    requireEntries(in, count, addedEntrySize);
    std::vector<int> parents;
    std::vector<BlockPlanItem> items;
    parents.reserve(count);
    items.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        int32_t parent = -1;
        in >> parent;
        BlockPlanItem item;
        item.deserialize(in);
        parents.push_back(parent);
        items.push_back(std::move(item));
    }
    if (items.empty())
        return;

    int32_t attachment = -1;
    for (int parent : parents)
    {
        if (plan->getBlock(parent))
        {
            attachment = parent;
            break;
        }
    }
    // Links the received items among themselves and refuses anything but one tree.
    BlockPlanItem* root = BlockPlan::buildTree(parents, items);
    const int32_t rootIndex = root->index;

    BlockPlanItem* attached = nullptr;
    if (plan->empty())
    {
        // A client that has no blocks yet takes the items as its whole plan,
        // with the durabilities the server sent.
        const bool convex = plan->isConvex();
        const BlockPlanItem* base = items.data();
        BlockPlan adopted(std::move(items), root, base);
        adopted.setConvex(convex);
        *plan = std::move(adopted);
        attached = plan->getBlock(rootIndex);
    }
    else
    {
        attached = plan->addPlan(attachment, items, rootIndex);
    }

    const std::vector<BlockPlanItem*> added = BlockPlanItem::collectSubtree(attached);
    buildReceivers.notifyInPlace([&](auto& r) { r.onBlocksAdded(*this, added, built); });
    buildReceivers.notifyInPlace([&](auto& r) { r.onPlanModifiedByBuilding(*this); });
    planChanged(false, true, true);
}

void Plan::readDurability(IInDataStream& in)
{
    int32_t index = 0;
    float value = 0.0f;
    int32_t source = 0;
    int32_t type = 0;
    ut::uuid id;
    glm::vec3 position(0.0f);
    in >> index >> value >> source >> type >> id >> position;
    if (!std::isfinite(value))
        return;
    BlockPlanItem* block = plan->getBlock(index);
    if (!block)
        return;
    const float current = block->durability;
    if (value < current)
    {
        // The server's value is absolute: the rules that led to it (field
        // protection, invincibility, owner) already ran there.
        block->durability = value;
        notifyDamaged(current - value, source, type, *block, position, id);
        if (value <= 0.0f)
            markBlockDestroyed(index, source);
    }
    else if (value > current)
    {
        healBlock(value - current, index, position, id);
    }
}

void Plan::readBlockChanged(IInDataStream& in)
{
    int32_t index = 0;
    Block::Block received;
    in >> index;
    received.deserialize(in);
    const BlockPlanItem* block = plan->getBlock(index);
    if (!block)
        return;
    if (!(block->block.getColor() == received.getColor()))
        setBlockColor(index, received.getColor());
    block = plan->getBlock(index);
    if (block && block->block.getMaterial() != received.getMaterial())
        setBlockMaterial(index, received.getMaterial());
    block = plan->getBlock(index);
    if (block && block->block.getBlockTypeNumber() != received.getBlockTypeNumber())
        setBlockType(index, received.getBlockTypeNumber());
}

void Plan::readBlocksChanged(IInDataStream& in)
{
    uint32_t count = 0;
    in >> count;
    requireEntries(in, count, changedEntrySize);
    std::vector<int32_t> indices;
    std::vector<Block::Block> blocks;
    for (uint32_t i = 0; i < count; ++i)
    {
        int32_t index = 0;
        Block::Block received;
        in >> index;
        received.deserialize(in);
        indices.push_back(index);
        blocks.push_back(received);
    }

    std::vector<int32_t> changedIndices;
    std::vector<std::optional<Color>> colors;
    std::vector<std::optional<int32_t>> types;
    std::vector<std::optional<Material>> materials;
    std::vector<std::pair<Matrix, bool>> orientations;
    for (size_t i = 0; i < indices.size(); ++i)
    {
        const BlockPlanItem* block = plan->getBlock(indices[i]);
        if (!block)
            continue;
        const Block::Block& b = blocks[i];
        std::optional<Color> color;
        std::optional<int32_t> type;
        std::optional<Material> material;
        if (!(block->block.getColor() == b.getColor()))
            color = b.getColor();
        if (block->block.getMaterial() != b.getMaterial())
            material = b.getMaterial();
        if (block->block.getBlockTypeNumber() != b.getBlockTypeNumber())
            type = b.getBlockTypeNumber();
        const Matrix mine = block->block.getOrientation();
        const Matrix theirs = b.getOrientation();
        bool turned = false;
        for (int c = 0; c < 4 && !turned; ++c)
        {
            for (int r = 0; r < 4; ++r)
            {
                if (mine[c][r] != theirs[c][r])
                {
                    turned = true;
                    break;
                }
            }
        }
        if (!color && !type && !material && !turned)
            continue;
        changedIndices.push_back(indices[i]);
        colors.push_back(color);
        types.push_back(type);
        materials.push_back(material);
        orientations.emplace_back(turned ? theirs : Matrix(), turned);
    }
    if (!changedIndices.empty())
        changeBlocks(changedIndices, colors, types, materials, orientations);
}

void Plan::readDurabilityRatios(IInDataStream& in)
{
    uint64_t count = 0;
    in >> count;
    requireEntries(in, count, ratioEntrySize);
    for (uint64_t i = 0; i < count; ++i)
    {
        int32_t index = 0;
        float ratio = 0.0f;
        in >> index >> ratio;
        if (!std::isfinite(ratio))
            continue;
        if (BlockPlanItem* block = plan->getBlock(index))
            block->durability = ratio * block->maxDurability;
    }
}

void Plan::applyPlan(BlockPlan&& newPlan)
{
    std::vector<int32_t> added;
    for (const BlockPlanItem& item : newPlan.getItems())
    {
        if (!plan->getBlock(item.index))
            added.push_back(item.index);
    }
    std::vector<BlockPlanItem*> removedItems;
    std::vector<int32_t> removedIndices;
    for (const BlockPlanItem& item : plan->getItems())
    {
        if (!newPlan.getBlock(item.index))
        {
            removedItems.push_back(plan->getBlock(item.index));
            removedIndices.push_back(item.index);
        }
    }

    // Walk the smaller plan (the current one on a tie) and compare by index.
    const bool walkCurrent = plan->numBlocks() <= newPlan.numBlocks();
    const BlockPlan& walked = walkCurrent ? *plan : newPlan;
    const BlockPlan& other = walkCurrent ? newPlan : *plan;
    std::vector<BlockPlanItem*> changed;
    std::vector<int32_t> flags;
    for (const BlockPlanItem& item : walked.getItems())
    {
        const BlockPlanItem* counterpart = other.getBlock(item.index);
        if (!counterpart)
            continue;
        const Block::Block& a = item.block;
        const Block::Block& b = counterpart->block;
        int32_t change = 0;
        if (a.getBlockTypeNumber() != b.getBlockTypeNumber())
            change |= BlockChange::Type;
        if (!(a.getColor() == b.getColor()))
            change |= BlockChange::Color;
        if (a.getMaterial() != b.getMaterial())
            change |= BlockChange::Material;
        if (a.getShapeKind() != b.getShapeKind())
            change |= BlockChange::Shape;
        if (boxDiffers(a.getBox(), b.getBox()))
            change |= BlockChange::Box;
        if (change == 0)
            continue;
        changed.push_back(plan->getBlock(item.index));
        flags.push_back(change);
    }
    if (!changed.empty())
        notifyBlocksChanged(changed, flags);
    if (!removedItems.empty())
    {
        buildReceivers.notifyInPlace([&](auto& r) { r.onBlocksRemove(*this, removedItems); });
    }

    *plan = std::move(newPlan);

    if (!removedIndices.empty())
    {
        buildReceivers.notifyInPlace([&](auto& r) { r.onBlocksRemoved(*this, removedIndices); });
    }
    std::vector<BlockPlanItem*> addedItems;
    for (int32_t index : added)
        addedItems.push_back(plan->getBlock(index));
    if (!addedItems.empty())
    {
        buildReceivers.notifyInPlace([&](auto& r) { r.onBlocksAdded(*this, addedItems, false); });
    }
    buildReceivers.notifyInPlace([&](auto& r) { r.onPlanModifiedByBuilding(*this); });
    planChanged(false, true, true);

    if (writesEvents())
    {
        DataStream event;
        event << uint8_t(PlanReplaced);
        plan->serialize(event);
        sendEvent(event, 1);
    }
}

void Plan::changeBlocks(const std::vector<int32_t>& indices, const std::vector<std::optional<Color>>& colors,
                        const std::vector<std::optional<int32_t>>& blockTypes,
                        const std::vector<std::optional<Material>>& materials,
                        const std::vector<std::pair<Matrix, bool>>& orientations)
{
    const size_t n = indices.size();
    if (colors.size() != n || blockTypes.size() != n || materials.size() != n || orientations.size() != n)
        throw std::invalid_argument("Vector arguments have to be identical in size!");

    struct Kept
    {
        int32_t index;
        int32_t flags;
        int32_t type;
        BlockShape shape;
    };
    std::vector<Kept> kept;
    std::vector<std::pair<int, bool>> typeChanges;
    std::vector<std::pair<Material, bool>> materialChanges;
    for (size_t i = 0; i < n; ++i)
    {
        typeChanges.emplace_back(blockTypes[i].value_or(0), blockTypes[i].has_value());
        materialChanges.emplace_back(materials[i].value_or(Material()), materials[i].has_value());
        BlockPlanItem* block = plan->getBlock(indices[i]);
        if (!block)
            continue;
        int32_t flags = 0;
        if (colors[i])
        {
            block->block.setColor(*colors[i]);
            flags |= BlockChange::Color;
        }
        if (materials[i])
            flags |= BlockChange::Material;
        if (orientations[i].second)
            flags |= BlockChange::Orientation;
        kept.push_back({indices[i], flags, block->block.getBlockTypeNumber(), block->block.getShapeKind()});
    }

    plan->changeBlocks(indices, typeChanges, materialChanges, orientations);

    std::vector<BlockPlanItem*> blocks;
    std::vector<int32_t> flags;
    for (Kept& k : kept)
    {
        BlockPlanItem* block = plan->getBlock(k.index);
        if (!block)
            continue;
        if (block->block.getBlockTypeNumber() != k.type)
            k.flags |= BlockChange::Type;
        if (block->block.getShapeKind() != k.shape)
            k.flags |= BlockChange::Shape;
        blocks.push_back(block);
        flags.push_back(k.flags);
    }
    if (blocks.empty())
        return;
    planChanged(false, true, true);
    notifyBlocksChanged(blocks, flags);
    buildReceivers.notifyInPlace([&](auto& r) { r.onPlanModifiedByBuilding(*this); });
}

} // namespace cp
