#pragma once

#include "common/data/serializable.h"
#include "common/entity/plan/block.h"
#include "common/util/xmlserializable.h"

#include <cstddef>
#include <cstdint>
#include <list>
#include <vector>

class BlockStatistics;

// One block of a plan with its place in the plan's tree: parent, children,
// index (the block's identity in the plan) and current and maximum durability.
// Items live by value in their plan's store; the links are plain pointers into
// that store, copied as they are when an item is copied, and valid only until
// the store next moves (see relocate).
class BlockPlanItem : public Serializable, public XmlSerializable
{
public:
    BlockPlanItem() = default;
    // Sets parent but does not enter the item into the parent's children.
    BlockPlanItem(BlockPlanItem* parent, int32_t blockType);
    // As above, then box corners, orientation and colour; the material stays Iron.
    BlockPlanItem(BlockPlanItem* parent, int32_t blockType, const Box& box, const Matrix& orientation,
                  const Color& color);

    // A heap copy without parent and children; the caller owns it.
    BlockPlanItem* cloneDetached() const;
    // A heap copy of this item and all its descendants, linked among
    // themselves; the caller owns (and must release) every copied item.
    BlockPlanItem* cloneSubtree() const;

    void addChild(BlockPlanItem* item);
    // The removed item's parent pointer is left as it is.
    void removeChild(BlockPlanItem* item);
    // The former children keep their parent pointers.
    void clearChildren();
    // The child at position n, or null.
    BlockPlanItem* getChild(std::size_t n) const;
    // True when a lies on the path from b's parent up to the root; an item is
    // not its own ancestor.
    static bool isAncestorOf(const BlockPlanItem* a, const BlockPlanItem* b);
    // Shifts the parent and child pointers by distance bytes, after the
    // storage they point into has moved.
    void relocate(std::ptrdiff_t distance);
    // Exchanges the places of a and b in the tree; each ends last among the
    // other's former siblings. Root pointers held elsewhere are not touched.
    static void swapPlaces(BlockPlanItem* a, BlockPlanItem* b);
    // Moves other's children to keep, detaches other and grows keep's box to
    // hold both boxes. other stays in storage; removing it is the caller's task.
    static void absorb(BlockPlanItem* keep, BlockPlanItem* other);

    // Raising the maximum raises the durability by as much; the durability
    // never ends above the maximum.
    void setMaxDurability(float value);
    // Returns the new durability, which may fall below 0.
    float damage(float amount);
    // Never above the maximum.
    void heal(float amount);

    // The item and its descendants in level order.
    static std::vector<BlockPlanItem*> collectSubtree(BlockPlanItem* item);
    static std::vector<const BlockPlanItem*> collectSubtree(const BlockPlanItem* item);
    // The same order into the given containers, emptied first.
    static void collectSubtree(const BlockPlanItem* item, std::vector<const BlockPlanItem*>& out);
    static void collectSubtree(const BlockPlanItem* item, std::list<const BlockPlanItem*>& out);
    // collectSubtree sorted by ascending index.
    static std::vector<const BlockPlanItem*> collectSubtreeByIndex(const BlockPlanItem* item);

    BlockStatistics getStatistics() const;
    // The sum of the records of every item of the subtree, in index order.
    static BlockStatistics getSubtreeStatistics(const BlockPlanItem* item);

    // Index, durability, maximum durability, block; the links are not written.
    void serialize(IOutDataStream& out) const override;
    // Reads the whole record before changing the item; refuses non-finite
    // durabilities and the index INT32_MAX, and the block as Block::deserialize does.
    void deserialize(IInDataStream& in) override;
    // The attribute "index" and a child "block".
    void toXml(boost::property_tree::ptree& node) const override;
    // Index (0 when missing), the last "block" child, and the optional "type"
    // attribute; durabilities stay. Changes nothing when the read fails.
    void fromXml(const boost::property_tree::ptree& node) override;

    BlockPlanItem* parent = nullptr;
    std::vector<BlockPlanItem*> children;
    int32_t index = 0;
    Block::Block block;
    float maxDurability = 0.0f;
    float durability = 0.0f;
};
