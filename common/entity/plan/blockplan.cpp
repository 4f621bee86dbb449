#include "common/entity/plan/blockplan.h"

#include "common/entity/blockstatistics.h"
#include "common/entity/plan/blocktyperegistry.h"
#include "common/util/math/cartesiandirection.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/util/math/shapedbox.h"

#include <glm/common.hpp>
#include <glm/geometric.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <unordered_map>

namespace
{

constexpr float propertyTolerance = 0.01f;

bool near(float a, float b, float tolerance)
{
    return std::abs(double(a) - double(b)) <= double(tolerance);
}

bool near(const glm::vec3& a, const glm::vec3& b, float tolerance)
{
    return near(a.x, b.x, tolerance) && near(a.y, b.y, tolerance) && near(a.z, b.z, tolerance);
}

} // namespace

BlockPlan::BlockPlan() = default;

BlockPlan::BlockPlan(const BlockPlan& other) : BlockPlanItemAllocator(other), Serializable(), XmlSerializable()
{
    copyOwnFields(other);
}

BlockPlan::BlockPlan(BlockPlan&& other) noexcept
    : BlockPlanItemAllocator(std::move(other)), Serializable(), XmlSerializable(), indexCounter(other.indexCounter),
      bounds(other.bounds), boundingSphere(other.boundingSphere), accumulateHealth(other.accumulateHealth),
      convex(other.convex), statistics(std::move(other.statistics))
{
}

BlockPlan::BlockPlan(std::vector<BlockPlanItem>&& taken, BlockPlanItem* takenRoot, const BlockPlanItem* oldBase)
    : BlockPlanItemAllocator(std::move(taken), takenRoot, oldBase)
{
    if (!items.empty())
    {
        int highest = std::numeric_limits<int>::min();
        for (const BlockPlanItem& item : items)
            highest = std::max(highest, item.index);
        indexCounter = highest == std::numeric_limits<int>::max() ? highest : std::max(0, highest) + 1;
    }
    updateBounds();
}

BlockPlan::BlockPlan(const BlockPlanItem& item, bool accumulate)
{
    accumulateHealth = accumulate;
    assignSubtree(item);
}

BlockPlan& BlockPlan::operator=(const BlockPlan& other)
{
    if (this != &other)
    {
        BlockPlanItemAllocator::operator=(other);
        copyOwnFields(other);
    }
    return *this;
}

BlockPlan& BlockPlan::operator=(BlockPlan&& other) noexcept
{
    if (this != &other)
    {
        BlockPlanItemAllocator::operator=(std::move(other));
        indexCounter = other.indexCounter;
        bounds = other.bounds;
        boundingSphere = other.boundingSphere;
        accumulateHealth = other.accumulateHealth;
        convex = other.convex;
        statistics = std::move(other.statistics);
    }
    return *this;
}

BlockPlan::~BlockPlan()
{
    statistics.reset();
}

void BlockPlan::copyOwnFields(const BlockPlan& other)
{
    indexCounter = other.indexCounter;
    bounds = other.bounds;
    boundingSphere = other.boundingSphere;
    accumulateHealth = other.accumulateHealth;
    convex = other.convex;
    // A copy never shares its cache with the source.
    statistics = other.statistics ? std::make_shared<const BlockStatistics>(*other.statistics) : nullptr;
}

void BlockPlan::clear()
{
    BlockPlanItemAllocator::clear();
    indexCounter = 0;
    bounds = Box();
    boundingSphere = Sphere();
    accumulateHealth = true;
    convex = false;
    statistics.reset();
}

BlockPlanItem* BlockPlan::getBlock(int index)
{
    return getItem(index);
}

const BlockPlanItem* BlockPlan::getBlock(int index) const
{
    return getItem(index);
}

const BlockPlan::ItemList& BlockPlan::getBlocksByType(int blockType) const
{
    static const ItemList none;
    auto found = typeMap.find(blockType);
    return found == typeMap.end() ? none : found->second;
}

const BlockPlan::ItemList& BlockPlan::getBlocksByAppearance(int appearance)
{
    static const ItemList none;
    const auto& map = getItemsByAppearance();
    auto found = map.find(appearance);
    return found == map.end() ? none : found->second;
}

const BlockPlan::ItemList& BlockPlan::getBlocksByAppearanceAndMaterial(const std::pair<int, Material>& key)
{
    static const ItemList none;
    const auto& map = getItemsByAppearanceAndMaterial();
    auto found = map.find({key.first, key.second.value()});
    return found == map.end() ? none : found->second;
}

std::shared_ptr<const BlockStatistics> BlockPlan::getStatistics() const
{
    if (!statistics)
        statistics = std::make_shared<const BlockStatistics>(items);
    return statistics;
}

bool BlockPlan::isDamaged() const
{
    return std::any_of(items.begin(), items.end(),
                       [](const BlockPlanItem& item) { return item.maxDurability > item.durability; });
}

std::map<int, float> BlockPlan::getDurabilityRatios() const
{
    std::map<int, float> ratios;
    for (const BlockPlanItem& item : items)
        ratios[item.index] = item.maxDurability > 0.0f ? item.durability / item.maxDurability : 1.0f;
    return ratios;
}

bool BlockPlan::checkAccumulatedDurability(const BlockPlanItem& item) const
{
    double own = 0.0;
    BlockStatistics merged;
    for (const BlockPlanItem* member : BlockPlanItem::collectSubtree(&item))
    {
        own += ownDurability(*member);
        merged += member->getStatistics();
    }
    double max = item.maxDurability;
    return std::abs(own - max) <= 0.001 * std::abs(own) &&
           std::abs(merged.durability - max) <= 0.001 * std::abs(merged.durability);
}

bool BlockPlan::propertiesEqual(const BlockPlan& other) const
{
    if (!near(bounds.lower, other.bounds.lower, propertyTolerance) ||
        !near(bounds.upper, other.bounds.upper, propertyTolerance) || items.size() != other.getItems().size())
        return false;
    for (size_t i = 0; i < items.size(); ++i)
    {
        const BlockPlanItem& a = items[i];
        const BlockPlanItem& b = other.getItems()[i];
        if (!near(a.maxDurability, b.maxDurability, propertyTolerance) || a.index != b.index ||
            a.block.getColor() != b.block.getColor() || a.block.getBlockTypeNumber() != b.block.getBlockTypeNumber() ||
            a.block.getMaterial() != b.block.getMaterial() ||
            !near(a.block.getBox().lower, b.block.getBox().lower, propertyTolerance) ||
            !near(a.block.getBox().upper, b.block.getBox().upper, propertyTolerance) ||
            a.children.size() != b.children.size())
            return false;
    }
    return true;
}

double BlockPlan::ownDurability(const BlockPlanItem& item)
{
    return item.block.getDurability();
}

BlockPlanItem* BlockPlan::addBlock(const glm::vec3& position, const glm::vec3& size, int parentIndex, int index,
                                   const Color& color, const Material& material, const Matrix& orientation,
                                   int blockType)
{
    constexpr int highestIndex = std::numeric_limits<int>::max();
    if (index == -1)
    {
        if (indexCounter == highestIndex)
            throw std::runtime_error("no free block index left");
        index = indexCounter++;
    }
    else
    {
        // The counter must stay above every index, so the largest int is never an index.
        if (index == highestIndex)
            throw std::invalid_argument("block index out of range");
        indexCounter = std::max(indexCounter, index + 1);
    }

    BlockPlanItem* parent = items.empty() ? nullptr : getBlock(parentIndex);
    BlockPlanItem* item = addItem(parent, index, blockType);

    unregisterItem(item);
    item->block.setColor(color);
    // The block orders each axis, so a negative size gives no inverted box.
    item->block.setBox(position - 0.5f * size, position + 0.5f * size);
    item->block.setMaterial(material);
    item->block.setOrientation(orientation);
    registerItem(item);

    float own = float(ownDurability(*item));
    item->maxDurability = own;
    item->durability = own;
    if (accumulateHealth)
        updateAncestorDurabilities(*item);

    growBounds(item->block.getBox());
    emptyStatistics();
    convex = false;
    return item;
}

void BlockPlan::deleteSubTree(BlockPlanItem& item)
{
    if (accumulateHealth && item.parent)
    {
        BlockPlanItem& parent = *item.parent;
        double max = ownDurability(parent);
        for (const BlockPlanItem* child : parent.children)
        {
            if (child->index != item.index)
                max += child->maxDurability;
        }
        parent.setMaxDurability(float(max));
        updateAncestorDurabilities(parent);
    }
    const bool shrinks = touchesBounds(item);
    removeItem(&item);
    if (shrinks)
        updateBounds();
    emptyStatistics();
    convex = false;
}

void BlockPlan::deleteSubTree(int index)
{
    if (BlockPlanItem* item = getBlock(index))
        deleteSubTree(*item);
}

void BlockPlan::updateChangedDurabilities(const std::vector<BlockPlanItem*>& changed)
{
    if (accumulateHealth)
    {
        updateDurabilities();
        return;
    }
    for (BlockPlanItem* item : changed)
    {
        float own = float(ownDurability(*item));
        item->maxDurability = own;
        item->durability = own;
    }
}

void BlockPlan::setBlockType(int index, int blockType)
{
    BlockPlanItem* item = getBlock(index);
    if (!item)
        return;
    BlockShape kind = item->block.getBox().kind;
    unregisterItem(item);
    item->block.setBlockType(blockType);
    registerItem(item);
    emptyStatistics();
    if (item->block.getBox().kind != kind)
        convex = false;
    updateChangedDurabilities({item});
}

void BlockPlan::setBlockMaterial(int index, const Material& material)
{
    BlockPlanItem* item = getBlock(index);
    if (!item)
        return;
    unregisterItem(item);
    item->block.setMaterial(material);
    registerItem(item);
    emptyStatistics();
    updateChangedDurabilities({item});
}

void BlockPlan::setBlockBox(int index, const glm::vec3& lower, const glm::vec3& upper)
{
    BlockPlanItem* item = getBlock(index);
    if (!item)
        return;
    item->block.setBox(lower, upper);
    updateBounds();
    emptyStatistics();
    updateChangedDurabilities({item});
}

void BlockPlan::changeBlocks(const std::vector<int>& indices, const std::vector<std::pair<int, bool>>& blockTypes,
                             const std::vector<std::pair<Material, bool>>& materials,
                             const std::vector<std::pair<Matrix, bool>>& orientations)
{
    if (indices.size() != blockTypes.size() || indices.size() != materials.size() ||
        indices.size() != orientations.size())
        throw std::invalid_argument("Vector arguments have to be identical in size!");

    std::vector<BlockPlanItem*> changed;
    for (size_t i = 0; i < indices.size(); ++i)
    {
        BlockPlanItem* item = getBlock(indices[i]);
        if (!item || !(blockTypes[i].second || materials[i].second || orientations[i].second))
            continue;
        BlockShape kind = item->block.getBox().kind;
        unregisterItem(item);
        if (materials[i].second)
            item->block.setMaterial(materials[i].first);
        if (blockTypes[i].second)
            item->block.setBlockType(blockTypes[i].first);
        if (orientations[i].second)
            item->block.setOrientation(orientations[i].first);
        registerItem(item);
        if (item->block.getBox().kind != kind)
            convex = false;
        if (std::find(changed.begin(), changed.end(), item) == changed.end())
            changed.push_back(item);
    }
    if (changed.empty())
        return;
    emptyStatistics();
    updateChangedDurabilities(changed);
}

void BlockPlan::applyMaterial(BlockPlanItem& item, const Material& material, int blockType)
{
    unregisterItem(&item);
    Block::Block& block = item.block;
    if (block.getBlockTypeNumber() != blockType)
        block.setBlockType(blockType);
    if (block.getColor() == block.getMaterial().pastelColor())
        block.setColor(material.pastelColor());
    block.setMaterial(material);
    registerItem(&item);
}

void BlockPlan::setMaterial(const Material& material)
{
    for (BlockPlanItem& item : items)
    {
        int type = item.block.getBlockTypeNumber();
        if (isBlockTypeAvailable(type, material))
            applyMaterial(item, material, type);
    }
    emptyStatistics();
    updateDurabilities();
}

void BlockPlan::forceMaterial(const Material& material)
{
    for (BlockPlanItem& item : items)
    {
        int type = item.block.getBlockTypeNumber();
        applyMaterial(item, material, isBlockTypeAvailable(type, material) ? type : 2);
    }
    emptyStatistics();
    updateDurabilities();
}

void BlockPlan::setMaterialTier(const Material& material)
{
    for (BlockPlanItem& item : items)
    {
        int type = item.block.getBlockTypeNumber();
        Material chosen = material;
        if (!isBlockTypeAvailable(type, material))
        {
            // The highest available material not above the target, else the lowest available.
            chosen = Material::highest();
            for (int m = Material::count - 1; m >= 0; --m)
            {
                Material candidate(m);
                if (!isBlockTypeAvailable(type, candidate))
                    continue;
                chosen = candidate;
                if (m <= material.value())
                    break;
            }
        }
        applyMaterial(item, chosen, type);
    }
    emptyStatistics();
    updateDurabilities();
}

void BlockPlan::restrictBlockTypes(const Material& material, const std::vector<int>& allowedTypes)
{
    if (allowedTypes.empty())
        return;
    for (BlockPlanItem& item : items)
    {
        int type = item.block.getBlockTypeNumber();
        int newType = type;
        if (std::find(allowedTypes.begin(), allowedTypes.end(), type) == allowedTypes.end())
        {
            int shape = getBlockType(type).shape;
            auto sameShape = std::find_if(allowedTypes.begin(), allowedTypes.end(),
                                          [shape](int allowed) { return getBlockType(allowed).shape == shape; });
            newType = sameShape != allowedTypes.end() ? *sameShape : allowedTypes.front();
        }
        if (item.block.getMaterial() != material || newType != type)
            applyMaterial(item, material, newType);
    }
    emptyStatistics();
    updateDurabilities();
}

void BlockPlan::setColor(const Color& color)
{
    for (BlockPlanItem& item : items)
        item.block.setColor(color);
}

void BlockPlan::displace(const glm::vec3& offset)
{
    for (BlockPlanItem& item : items)
    {
        const Box& box = item.block.getBox();
        item.block.setBox(box.lower + offset, box.upper + offset);
    }
    updateBounds();
    emptyStatistics();
}

void BlockPlan::center()
{
    displace(-boundingSphere.center);
}

void BlockPlan::rotate(const CartesianDirection& axis, int quarterTurns)
{
    const float angle = float(quarterTurns) * 1.5707964f;
    const Matrix rotation = ::rotate(Matrix(), angle, axis.axisMask());
    for (BlockPlanItem& item : items)
    {
        const Box& box = item.block.getBox();
        glm::vec3 a = rotation.transformCoord(box.lower);
        glm::vec3 b = rotation.transformCoord(box.upper);
        Matrix orientation(rotation * item.block.getOrientation());
        item.block.setBox(glm::min(a, b), glm::max(a, b));
        item.block.setOrientation(orientation);
    }
    updateBounds();
    emptyStatistics();
}

void BlockPlan::mirror(const CartesianDirection& axis, const glm::vec3& point)
{
    for (BlockPlanItem& item : items)
    {
        const BlockTypeInfo& info = item.block.getBlockType();
        ShapedBox box = item.block.getBox();
        auto [kind, orientation] = box.getMirroredOrientation(axis, getLookMirrorCode(info), getUpMirrorCode(info));
        box.mirror(axis, point);
        item.block.setBox(box.lower, box.upper);
        item.block.setOrientation(orientation);

        // The two twisted corners of a family have neighbouring numbers.
        int type = item.block.getBlockTypeNumber();
        int mirroredType = type;
        if (kind == BlockShape::TwistedCorner1)
            mirroredType = type - 1;
        else if (kind == BlockShape::TwistedCorner2)
            mirroredType = type + 1;
        if (mirroredType != type)
        {
            unregisterItem(&item);
            item.block.setBlockType(mirroredType);
            registerItem(&item);
        }
    }
    updateBounds();
    emptyStatistics();
}

void BlockPlan::scale(const glm::vec3& factors)
{
    for (BlockPlanItem& item : items)
    {
        const Box& box = item.block.getBox();
        item.block.setBox(box.lower * factors, box.upper * factors);
    }
    updateBounds();
    emptyStatistics();
    updateDurabilities();
}

void BlockPlan::setAccumulateHealth(bool on)
{
    if (on == accumulateHealth)
        return;
    accumulateHealth = on;
    updateDurabilities();
}

void BlockPlan::updateDurabilities()
{
    if (accumulateHealth)
    {
        for (BlockPlanItem& item : items)
        {
            item.maxDurability = 0.0f;
            item.durability = 0.0f;
        }
        if (root)
            updateSubtreeDurabilities(*root, true);
        return;
    }
    for (BlockPlanItem& item : items)
    {
        float own = float(ownDurability(item));
        item.maxDurability = own;
        item.durability = own;
    }
}

void BlockPlan::setDurabilityRatios(const std::map<int, float>& ratios)
{
    for (BlockPlanItem& item : items)
    {
        auto found = ratios.find(item.index);
        if (found == ratios.end())
            continue;
        float ratio = found->second > 0.0f ? found->second : 1.0f;
        item.durability = ratio * item.maxDurability;
    }
}

void BlockPlan::setStatistics(std::shared_ptr<const BlockStatistics> shared)
{
    statistics = std::move(shared);
}

void BlockPlan::setStatistics(const BlockStatistics& record)
{
    statistics = std::make_shared<const BlockStatistics>(record);
}

void BlockPlan::updateBounds()
{
    if (items.empty())
    {
        bounds = Box();
        boundingSphere = Sphere();
        return;
    }
    constexpr float infinity = std::numeric_limits<float>::infinity();
    glm::vec3 lower(infinity), upper(-infinity);
    for (const BlockPlanItem& item : items)
    {
        lower = glm::min(lower, item.block.getBox().lower);
        upper = glm::max(upper, item.block.getBox().upper);
    }
    bounds.lower = lower;
    bounds.upper = upper;
    glm::vec3 d = upper - lower;
    boundingSphere.center = (lower + upper) * 0.5f;
    boundingSphere.radius = 0.5f * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

void BlockPlan::growBounds(const Box& added)
{
    // New items go last in storage, so folding the new box into the bounds is
    // the rescan's last step.
    if (items.size() == 1)
    {
        updateBounds();
        return;
    }
    bounds.lower = glm::min(bounds.lower, added.lower);
    bounds.upper = glm::max(bounds.upper, added.upper);
    glm::vec3 d = bounds.upper - bounds.lower;
    boundingSphere.center = (bounds.lower + bounds.upper) * 0.5f;
    boundingSphere.radius = 0.5f * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

bool BlockPlan::touchesBounds(const BlockPlanItem& item) const
{
    // A zero bound may be either signed zero, which only a rescan in storage
    // order reproduces; a bound that is not finite likewise.
    for (int axis = 0; axis < 3; ++axis)
    {
        if (bounds.lower[axis] == 0.0f || bounds.upper[axis] == 0.0f || !std::isfinite(bounds.lower[axis]) ||
            !std::isfinite(bounds.upper[axis]))
            return true;
    }
    std::vector<const BlockPlanItem*> pending = {&item};
    while (!pending.empty())
    {
        const BlockPlanItem* current = pending.back();
        pending.pop_back();
        const Box& box = current->block.getBox();
        for (int axis = 0; axis < 3; ++axis)
        {
            // Not above the lower bound or not below the upper one (a value that
            // is not a number compares as neither, so it counts too).
            if (!(box.lower[axis] > bounds.lower[axis]) || !(box.upper[axis] < bounds.upper[axis]))
                return true;
        }
        pending.insert(pending.end(), current->children.begin(), current->children.end());
    }
    return false;
}

void BlockPlan::refreshDerivedData()
{
    updateBounds();
    emptyStatistics();
    if (items.empty())
    {
        indexCounter = 0;
        return;
    }
    int highest = std::numeric_limits<int>::min();
    for (const BlockPlanItem& item : items)
        highest = std::max(highest, item.index);
    // Readers refuse the largest int as an index, so highest + 1 cannot overflow here.
    indexCounter = std::max(0, highest + 1);
}

BlockPlanItem* BlockPlan::buildTree(const std::vector<int>& parentIndices, std::vector<BlockPlanItem>& parts)
{
    if (parentIndices.size() != parts.size())
        throw std::invalid_argument("parentIndices.size() != parts.size()");
    if (parts.empty())
        return nullptr;

    std::unordered_map<int, size_t> positions;
    positions.reserve(parts.size());
    for (size_t i = 0; i < parts.size(); ++i)
    {
        parts[i].clearChildren();
        if (!positions.emplace(parts[i].index, i).second)
            throw std::runtime_error("double indices");
    }

    std::vector<BlockPlanItem*> roots;
    for (size_t i = 0; i < parts.size(); ++i)
    {
        auto found = positions.find(parentIndices[i]);
        if (found == positions.end())
        {
            parts[i].parent = nullptr;
            roots.push_back(&parts[i]);
            continue;
        }
        BlockPlanItem& parent = parts[found->second];
        parts[i].parent = &parent;
        parent.addChild(&parts[i]);
    }
    if (roots.size() > 1)
        throw std::runtime_error("there are multiple roots, the graph is not a tree");
    if (roots.empty())
        throw std::runtime_error("there are no root items, the graph is not a tree");

    // Self-parents and cycles away from the root leave items that the root cannot reach.
    size_t reached = BlockPlanItem::collectSubtree(roots.front()).size();
    if (reached != parts.size())
        throw std::runtime_error("the graph is not a tree");
    return roots.front();
}

void BlockPlan::updateSubtreeDurabilities(BlockPlanItem& item, bool accumulate)
{
    std::vector<BlockPlanItem*> subtree = BlockPlanItem::collectSubtree(&item);
    if (!accumulate)
    {
        for (BlockPlanItem* member : subtree)
        {
            float own = float(ownDurability(*member));
            member->maxDurability = own;
            member->durability = own;
        }
        return;
    }
    for (auto it = subtree.rbegin(); it != subtree.rend(); ++it)
    {
        BlockPlanItem& member = **it;
        double sum = ownDurability(member);
        for (const BlockPlanItem* child : member.children)
            sum += child->maxDurability;
        member.maxDurability = float(sum);
        member.durability = float(sum);
    }
}

void BlockPlan::updateAncestorDurabilities(BlockPlanItem& item)
{
    for (BlockPlanItem* ancestor = item.parent; ancestor; ancestor = ancestor->parent)
    {
        double sum = ownDurability(*ancestor);
        for (const BlockPlanItem* child : ancestor->children)
            sum += child->maxDurability;
        ancestor->setMaxDurability(float(sum));
    }
}
