#pragma once

#include "common/data/serializable.h"
#include "common/entity/plan/blockplanitem.h"
#include "common/entity/plan/blockplanitemallocator.h"
#include "common/util/math/box.h"
#include "common/util/math/sphere.h"
#include "common/util/xmlserializable.h"
#include "common/world/items/material.h"

#include <glm/vec3.hpp>

#include <boost/filesystem/path.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class BlockStatistics;
class CartesianDirection;
class Color;
class DataTable;
class Matrix;

// The construction plan of one craft, station, asteroid, turret part or
// wreckage: a tree of blocks held by the item store it derives from. Blocks are
// named by their index, which stays fixed while items move in storage. Adds the
// index counter, the bounds, the durability rule, the convex marker and the
// cached statistics to the store, and every operation that edits, attaches,
// removes, merges, writes and reads plans. A plain value without a lock: one
// thread at a time; background work runs on copies.
class BlockPlan : public BlockPlanItemAllocator, public Serializable, public XmlSerializable
{
public:
    BlockPlan();
    BlockPlan(const BlockPlan& other);
    BlockPlan(BlockPlan&& other) noexcept;
    // Takes the items over; their links still point into the storage that began
    // at oldBase and are shifted onto the taken vector. Durabilities stay as given.
    BlockPlan(std::vector<BlockPlanItem>&& items, BlockPlanItem* root, const BlockPlanItem* oldBase);
    // The subtree of item (which may belong to any plan), with the given rule.
    BlockPlan(const BlockPlanItem& item, bool accumulateHealth);
    BlockPlan& operator=(const BlockPlan& other);
    BlockPlan& operator=(BlockPlan&& other) noexcept;
    ~BlockPlan() override;

    // The plan becomes exactly a default-constructed plan.
    void clear() override;

    // Queries.
    BlockPlanItem* getBlock(int index);
    const BlockPlanItem* getBlock(int index) const;
    // Items of that block type in registration order; a shared empty list for none.
    const ItemList& getBlocksByType(int blockType) const;
    const ItemList& getBlocksByAppearance(int appearance);
    const ItemList& getBlocksByAppearanceAndMaterial(const std::pair<int, Material>& key);
    size_t numBlocks() const { return items.size(); }
    bool empty() const { return items.empty(); }
    // The cached record, computed first when the cache is empty.
    std::shared_ptr<const BlockStatistics> getStatistics() const;
    // The cached statistics without computing them: null after a change.
    const std::shared_ptr<const BlockStatistics>& getCachedStatistics() const { return statistics; }
    bool isDamaged() const;
    // Index to durability / maximum for every item (1 where the maximum is not above 0).
    std::map<int, float> getDurabilityRatios() const;
    // Whether the item's maximum is the sum of its subtree's own durabilities,
    // within 0.1 %, both by blocks and by their merged statistics. Diagnostic.
    bool checkAccumulatedDurability(const BlockPlanItem& item) const;
    // Same bounds, item count and, pairwise in storage order, maximum durability,
    // index, colour, type, material, box and child count (tolerance 0.01).
    bool propertiesEqual(const BlockPlan& other) const;

    const Box& getBounds() const { return bounds; }
    const Sphere& getBoundingSphere() const { return boundingSphere; }
    bool getAccumulateHealth() const { return accumulateHealth; }
    bool isConvex() const { return convex; }
    int getIndexCounter() const { return indexCounter; }

    // Adds a block of the given size centred on position below the item with
    // parentIndex (the first block of an empty plan becomes the root whatever
    // the parent). index -1 takes the counter. Throws std::invalid_argument "index
    // is already taken" or for the largest int index, std::runtime_error "tree
    // already has a root" when the parent is missing; the counter stays advanced.
    BlockPlanItem* addBlock(const glm::vec3& position, const glm::vec3& size, int parentIndex, int index,
                            const Color& color, const Material& material, const Matrix& orientation, int blockType);
    // Removes the item with its whole subtree; an unknown index does nothing.
    void deleteSubTree(BlockPlanItem& item);
    void deleteSubTree(int index);

    // Single-block changes; an unknown index does nothing.
    void setBlockType(int index, int blockType);
    void setBlockMaterial(int index, const Material& material);
    // Each axis is ordered so that lower is not above upper.
    void setBlockBox(int index, const glm::vec3& lower, const glm::vec3& upper);
    // For each position i, changes the block with indices[i] by the entries whose
    // flag is set. std::invalid_argument when the vectors differ in length.
    void changeBlocks(const std::vector<int>& indices, const std::vector<std::pair<int, bool>>& blockTypes,
                      const std::vector<std::pair<Material, bool>>& materials,
                      const std::vector<std::pair<Matrix, bool>>& orientations);

    // Plan-wide material and colour. A block coloured in its material's pastel
    // colour takes the new material's pastel colour.
    void setMaterial(const Material& material);
    void forceMaterial(const Material& material);
    void setMaterialTier(const Material& material);
    void restrictBlockTypes(const Material& material, const std::vector<int>& allowedTypes);
    void setColor(const Color& color);

    // Geometric transforms of every block.
    void displace(const glm::vec3& offset);
    void center();
    void rotate(const CartesianDirection& axis, int quarterTurns);
    void mirror(const CartesianDirection& axis, const glm::vec3& point);
    // Negative factors keep each axis ordered.
    void scale(const glm::vec3& factors);

    // Durability bookkeeping.
    void setAccumulateHealth(bool on);
    void setConvex(bool on) { convex = on; }
    // Every block ends undamaged under the plan's rule (the scripts' resetDurability).
    void updateDurabilities();
    void setDurabilityRatios(const std::map<int, float>& ratios);
    // Hands in statistics computed elsewhere; not compared with the blocks.
    void setStatistics(std::shared_ptr<const BlockStatistics> statistics);
    void setStatistics(const BlockStatistics& statistics);

    // Helpers of the forms, attaching and merging.
    void updateBounds();
    // The bounds and bounding sphere widened by the box of the item just added
    // last, as a full rescan would give them.
    void growBounds(const Box& added);
    // Whether removing the subtree at item may shrink the bounds: one of its
    // boxes touches them (or they hold a zero or a value that is not finite).
    bool touchesBounds(const BlockPlanItem& item) const;
    // Bounds, statistics cache emptied, counter = highest index + 1.
    void refreshDerivedData();
    // Links the items by their parents' indices and returns the root (null for
    // empty vectors). Throws on different lengths, double indices, several or no
    // roots, and parent links that leave items unreachable from the root.
    static BlockPlanItem* buildTree(const std::vector<int>& parentIndices, std::vector<BlockPlanItem>& items);
    void updateSubtreeDurabilities(BlockPlanItem& item, bool accumulate);
    void updateAncestorDurabilities(BlockPlanItem& item);

    // Binary form: counter, the two flags, the count, then parent index and item
    // for each item. Reading validates the whole plan before it replaces this one.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // Table form: one row per item in the keyed item table, the flags in a new
    // row of the meta table.
    void toDataTable(DataTable& itemTable, DataTable& metaTable) const;
    void fromDataTable(DataTable& itemTable, DataTable& metaTable);
    // XML form: the flags as attributes of node, one "item" child per item.
    void toXml(boost::property_tree::ptree& node) const override;
    void fromXml(const boost::property_tree::ptree& node) override;
    // The tree as a Graphviz digraph, for debugging.
    std::string toGraphviz() const;
    // Writes the graph as fileName inside folder through the file securer;
    // std::invalid_argument for a name that is not a plain file name.
    void saveGraphviz(const boost::filesystem::path& folder, const std::string& fileName) const;

    // Attaching. Copies the other items below the item with parentIndex, the
    // copy of the item with attachmentIndex as the link; returns that copy.
    // Copies are renumbered from the counter when an index clashes.
    BlockPlanItem* addPlan(int parentIndex, const std::vector<BlockPlanItem>& otherItems, int attachmentIndex);
    // As above; into an empty plan the other plan is copied whole and its root returned.
    BlockPlanItem* addPlan(int parentIndex, const BlockPlan& other, int attachmentIndex);
    // This plan becomes the subtree of item, which may be one of its own.
    void assignSubtree(const BlockPlanItem& item);

    // Removes the blocks; parts that no longer hang off the root attach again to
    // a block they touch, or are cut off and, when cutOff is given, appended to it.
    void removeBlocks(const std::set<int>& indices, std::vector<BlockPlan>* cutOff);
    void removeBlock(int index);
    // The items that removeBlocks would take away; this plan does not change.
    std::set<const BlockPlanItem*> getBlocksToRemove(const std::set<int>& indices) const;

    // Merges neighbouring equal blocks whose faces match; an empty set lets every
    // block take part. Durabilities are not recomputed.
    void mergeBlocks(const std::set<int>& indices);

private:
    // Own durability of the block as the durability rule counts it.
    static double ownDurability(const BlockPlanItem& item);
    // The other fields after a copy or move of the store.
    void copyOwnFields(const BlockPlan& other);
    void emptyStatistics() { statistics.reset(); }
    // Durability of blocks changed in place, by the plan's rule.
    void updateChangedDurabilities(const std::vector<BlockPlanItem*>& changed);
    // Gives the item the type and the material, with the pastel colour rule.
    void applyMaterial(BlockPlanItem& item, const Material& material, int blockType);
    void reattachDetached(std::set<int>& detached, const Box& box);
    // Replaces this plan with the read items after checking them; throws and
    // leaves this plan as it was on any error.
    void adoptItems(std::vector<BlockPlanItem>& read, const std::vector<int>& parentIndices);

    int indexCounter = 0;
    Box bounds;
    Sphere boundingSphere;
    bool accumulateHealth = true;
    bool convex = false;
    mutable std::shared_ptr<const BlockStatistics> statistics;
};

// Makes item the root of its tree: its former ancestors hang below it along
// the former path.
void makeRoot(BlockPlanItem& item);
