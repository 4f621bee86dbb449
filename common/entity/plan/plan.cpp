#include "common/entity/plan/plan.h"

#include "common/components/spatial/bsptreecomponent.h"
#include "common/data/column.h"
#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/iscene.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/planstatsworkpacket.h"
#include "common/util/diagnostics/log.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/math/color.h"
#include "common/util/math/matrix.h"
#include "common/world/items/material.h"

#include <climits>
#include <exception>
#include <stdexcept>
#include <string>

namespace cp
{

namespace
{

template <class Receiver>
void insertReceiver(ReceiverRegistry<Receiver>& set, int32_t priority, Receiver* receiver)
{
    if (receiver)
        set.add(receiver, priority);
}

std::string tableName(const ut::uuid& entityIndex, const char* suffix)
{
    return std::to_string(Plan::Type) + "_" + entityIndex.toString() + suffix;
}

DataBase& databaseOf(const DataTable& table)
{
    DataBase* database = table.getDataBase();
    if (!database)
        throw std::runtime_error("the plan's tables need a data base");
    return *database;
}

} // namespace

Plan::Plan(Entity* entity) : BaseComponent(entity, Type, Slot), plan(std::make_unique<BlockPlan>())
{
}

Plan::Plan(const Plan& other)
    : BaseComponent(other), plan(std::make_unique<BlockPlan>(*other.plan)),
      pendingDestruction(other.pendingDestruction), singleBlockDestruction(other.singleBlockDestruction),
      preventPlayerBlockDestruction(other.preventPlayerBlockDestruction), statistics(other.statistics)
{
    // Work in flight stays with the original: its owner may cancel it at any
    // time, and a copy must never wait for it or apply it.
}

Plan::~Plan()
{
    if (statsWork)
        statsWork->cancel();
}

int32_t Plan::getCallbackPriority(int componentType)
{
    switch (componentType)
    {
    case int(cp::Type::BspTree):
        return INT32_MAX;
    case int(cp::Type::Crew):
        return 5;
    case int(cp::Type::Thrusters):
        return 4;
    case int(cp::Type::Engine):
        return 3;
    default:
        return 0;
    }
}

void Plan::addChangeReceiver(int32_t priority, PlanChangeCallbackReceiver* receiver)
{
    insertReceiver(changeReceivers, priority, receiver);
}

void Plan::addDestructionReceiver(int32_t priority, PlanCombatCallbackReceiver* receiver)
{
    insertReceiver(destructionReceivers, priority, receiver);
}

void Plan::addDamageReceiver(int32_t priority, PlanCombatCallbackReceiver* receiver)
{
    insertReceiver(damageReceivers, priority, receiver);
}

void Plan::addHealReceiver(int32_t priority, PlanCombatCallbackReceiver* receiver)
{
    insertReceiver(healReceivers, priority, receiver);
}

void Plan::addBuildReceiver(int32_t priority, PlanBuildCallbackReceiver* receiver)
{
    insertReceiver(buildReceivers, priority, receiver);
}

void Plan::addBreakReceiver(int32_t priority, PlanBreakCallbackReceiver* receiver)
{
    insertReceiver(breakReceivers, priority, receiver);
}

void Plan::addPartsRemovedReceiver(int32_t priority, PlanPartsRemovedCallbackReceiver* receiver)
{
    insertReceiver(partsRemovedReceivers, priority, receiver);
}

void Plan::addBlockChangedReceiver(int32_t priority, PlanSingleBlockChangedReceiver* receiver)
{
    insertReceiver(blockChangedReceivers, priority, receiver);
}

bool Plan::empty() const
{
    return plan->empty();
}

size_t Plan::numBlocks() const
{
    return plan->numBlocks();
}

BlockPlanItem* Plan::getRoot() const
{
    return plan->getRoot();
}

int32_t Plan::getRootIndex() const
{
    const BlockPlanItem* root = plan->getRoot();
    return root ? root->index : -1;
}

const std::vector<BlockPlanItem>& Plan::getItems() const
{
    return plan->getItems();
}

BlockPlanItem* Plan::getBlock(int32_t index) const
{
    return plan->getBlock(index);
}

const Box& Plan::getBoundingBox() const
{
    return plan->getBounds();
}

const Sphere& Plan::getBoundingSphere() const
{
    return plan->getBoundingSphere();
}

std::shared_ptr<const BlockStatistics> Plan::getStatistics() const
{
    // While work runs on a changed plan, the last delivered record stands in
    // so that a large plan's change never computes on the caller's thread.
    if (statistics && statsWork && !statsWork->isFinished())
        return statistics;
    return plan->getStatistics();
}

std::map<int, float> Plan::getDurabilityRatios() const
{
    return plan->getDurabilityRatios();
}

std::set<const BlockPlanItem*> Plan::getBlocksToRemove(const std::vector<int32_t>& indices) const
{
    return plan->getBlocksToRemove(std::set<int>(indices.begin(), indices.end()));
}

void Plan::setConvex(bool convex)
{
    plan->setConvex(convex);
}

void Plan::setPlan(const BlockPlan& newPlan)
{
    *plan = newPlan;
    planChanged(true, true, true);
    buildReceivers.notifyInPlace([this](PlanBuildCallbackReceiver& r) { r.onPlanModifiedByBuilding(*this); });
    markForSync(true);
}

BlockPlan Plan::exchangePlan(BlockPlan&& newPlan)
{
    BlockPlan old = std::move(*plan);
    *plan = std::move(newPlan);
    planChanged(true, true, true);
    buildReceivers.notifyInPlace([this](PlanBuildCallbackReceiver& r) { r.onPlanModifiedByBuilding(*this); });
    markForSync(true);
    return old;
}

void Plan::clear()
{
    plan->clear();
    planChanged(true, false, true);
    markForSync(true);
}

BlockPlanItem* Plan::addPlan(int32_t parentIndex, const BlockPlan& other, int32_t attachmentIndex)
{
    BlockPlanItem* attached = plan->addPlan(parentIndex, other, attachmentIndex);
    const int32_t index = attached->index;
    afterBlocksAdded(index, false, BlocksAdded);
    return plan->getBlock(index);
}

BlockPlanItem* Plan::addBlock(const glm::vec3& position, const glm::vec3& size, int32_t parentIndex, int32_t index,
                              const Color& color, const Material& material, const Matrix& orientation,
                              int32_t blockType)
{
    return addBlockAs(false, position, size, parentIndex, index, color, material, orientation, blockType);
}

BlockPlanItem* Plan::buildBlock(const glm::vec3& position, const glm::vec3& size, int32_t parentIndex, int32_t index,
                                const Color& color, const Material& material, const Matrix& orientation,
                                int32_t blockType)
{
    return addBlockAs(true, position, size, parentIndex, index, color, material, orientation, blockType);
}

BlockPlanItem* Plan::addBlock(int32_t blockType, const glm::vec3& size, const glm::vec3& position)
{
    return addBlockAs(false, position, size, getRootIndex(), -1, Color(1.0f, 1.0f, 1.0f, 1.0f), Material(6), Matrix(),
                      blockType);
}

BlockPlanItem* Plan::addBlockAs(bool byBuilding, const glm::vec3& position, const glm::vec3& size, int32_t parentIndex,
                                int32_t index, const Color& color, const Material& material, const Matrix& orientation,
                                int32_t blockType)
{
    BlockPlanItem* added = plan->addBlock(position, size, parentIndex, index, color, material, orientation, blockType);
    const int32_t addedIndex = added->index;
    afterBlocksAdded(addedIndex, byBuilding, byBuilding ? BlocksBuilt : BlocksAdded);
    return plan->getBlock(addedIndex);
}

void Plan::afterBlocksAdded(int32_t firstIndex, bool byBuilding, PlanEvent code)
{
    planChanged(false, true, true);
    BlockPlanItem* first = plan->getBlock(firstIndex);
    if (!first)
        return;
    const std::vector<BlockPlanItem*> added = BlockPlanItem::collectSubtree(first);
    buildReceivers.notifyInPlace([&](PlanBuildCallbackReceiver& r) { r.onBlocksAdded(*this, added, byBuilding); });
    buildReceivers.notifyInPlace([this](PlanBuildCallbackReceiver& r) { r.onPlanModifiedByBuilding(*this); });
    sendAddedEvent(code, BlockPlanItem::collectSubtree(plan->getBlock(firstIndex)));
}

void Plan::setBlockColor(int32_t index, const Color& color)
{
    BlockPlanItem* block = plan->getBlock(index);
    if (!block)
        return;
    block->block.setColor(color);
    afterSingleBlockChange(index, BlockChange::Color);
}

void Plan::setBlockMaterial(int32_t index, const Material& material)
{
    if (!plan->getBlock(index))
        return;
    plan->setBlockMaterial(index, material);
    afterSingleBlockChange(index, BlockChange::Material);
}

void Plan::setBlockType(int32_t index, int32_t blockType)
{
    const BlockPlanItem* block = plan->getBlock(index);
    if (!block)
        return;
    const int32_t oldType = block->block.getBlockTypeNumber();
    const BlockShape oldShape = block->block.getShapeKind();
    plan->setBlockType(index, blockType);
    block = plan->getBlock(index);
    int32_t flags = 0;
    if (block->block.getBlockTypeNumber() != oldType)
        flags |= BlockChange::Type;
    if (block->block.getShapeKind() != oldShape)
        flags |= BlockChange::Shape;
    if (flags == 0)
        return;
    afterSingleBlockChange(index, flags);
}

void Plan::afterSingleBlockChange(int32_t index, int32_t flags)
{
    planChanged(false, true, true);
    if (BlockPlanItem* block = plan->getBlock(index))
        notifyBlockChanged(*block, flags);
    buildReceivers.notifyInPlace([this](PlanBuildCallbackReceiver& r) { r.onPlanModifiedByBuilding(*this); });
}

void Plan::setMaterial(const Material& material)
{
    plan->setMaterial(material);
    planChanged(true, true, true);
    buildReceivers.notifyInPlace([this](PlanBuildCallbackReceiver& r) { r.onPlanModifiedByBuilding(*this); });
}

void Plan::setColor(const Color& color)
{
    plan->setColor(color);
    planChanged(true, true, true);
    buildReceivers.notifyInPlace([this](PlanBuildCallbackReceiver& r) { r.onPlanModifiedByBuilding(*this); });
}

void Plan::setAccumulateHealth(bool on)
{
    plan->setAccumulateHealth(on);
    planChanged(true, false, true);
}

void Plan::removeBlocks(const std::vector<int32_t>& indices)
{
    std::vector<BlockPlanItem*> present;
    for (int32_t index : indices)
    {
        if (BlockPlanItem* block = plan->getBlock(index))
            present.push_back(block);
    }
    if (!present.empty())
        buildReceivers.notifyInPlace([&](PlanBuildCallbackReceiver& r) { r.onBlocksRemove(*this, present); });

    std::vector<BlockPlan> parts;
    plan->removeBlocks(std::set<int>(indices.begin(), indices.end()), &parts);

    // Listed before the receivers may take parts away, so that every removed
    // block is named.
    std::vector<int32_t> removed = indices;
    for (const BlockPlan& part : parts)
    {
        for (const BlockPlanItem& item : part.getItems())
            removed.push_back(item.index);
    }
    if (!parts.empty())
        partsRemovedReceivers.notifyInPlace([&](PlanPartsRemovedCallbackReceiver& r)
                                            { r.onPartsRemoved(*this, parts); });

    if (!removed.empty())
        buildReceivers.notifyInPlace([&](PlanBuildCallbackReceiver& r) { r.onBlocksRemoved(*this, removed); });
    buildReceivers.notifyInPlace([this](PlanBuildCallbackReceiver& r) { r.onPlanModifiedByBuilding(*this); });
    planChanged(false, true, true);

    if (writesEvents())
    {
        DataStream event;
        event << uint8_t(BlocksRemoved) << uint32_t(indices.size());
        for (int32_t index : indices)
            event << index;
        sendEvent(event, 1);
    }
}

void Plan::deleteSubTree(int32_t index)
{
    const BlockPlanItem* block = plan->getBlock(index);
    if (!partsRemovedReceivers.empty() && block)
    {
        std::vector<BlockPlan> parts;
        for (const BlockPlanItem* child : block->children)
            parts.emplace_back(*child, false);
        if (!parts.empty())
            partsRemovedReceivers.notifyInPlace([&](PlanPartsRemovedCallbackReceiver& r)
                                                { r.onPartsRemoved(*this, parts); });
    }
    plan->deleteSubTree(index);
    planChanged(false, false, true);

    if (writesEvents())
    {
        DataStream event;
        event << uint8_t(SubTreeDeleted) << index;
        sendEvent(event, 1);
    }
}

void Plan::setStatistics(const BlockStatistics& record)
{
    statistics = std::make_shared<const BlockStatistics>(record);
    plan->setStatistics(statistics);
    planChanged(true, false, false);

    PlanStatsWorkPacket work;
    work.allBlocksChanged = true;
    work.byBuilding = false;
    work.buildBspTree = false;
    work.allHolographic = false;
    work.statistics = statistics;
    changeReceivers.notifyInPlace([&](PlanChangeCallbackReceiver& r) { r.onPlanStatisticsReady(*this, work); });
}

void Plan::notifyBlocksChanged(const std::vector<BlockPlanItem*>& blocks, const std::vector<int32_t>& flags)
{
    if (blocks.size() != flags.size())
        throw std::invalid_argument("Vector arguments have to be identical in size!");
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        if (flags[i] != 0)
        {
            blockChangedReceivers.notifyInPlace([&](PlanSingleBlockChangedReceiver& r)
                                                { r.onBlockChanged(*this, *blocks[i], flags[i]); });
        }
    }
    if (writesEvents())
    {
        DataStream event;
        event << uint8_t(BlocksChanged) << uint32_t(blocks.size());
        for (const BlockPlanItem* block : blocks)
        {
            event << block->index;
            block->block.serialize(event);
        }
        sendEvent(event, 1);
    }
}

void Plan::notifyBlockChanged(BlockPlanItem& block, int32_t flags)
{
    blockChangedReceivers.notifyInPlace([&](PlanSingleBlockChangedReceiver& r)
                                        { r.onBlockChanged(*this, block, flags); });
    if (writesEvents())
    {
        DataStream event;
        event << uint8_t(BlockChanged) << block.index;
        block.block.serialize(event);
        sendEvent(event, 1);
    }
}

void Plan::planChanged(bool allBlocksChanged, bool byBuilding, bool recomputeStatistics)
{
    changeReceivers.notifyInPlace([&](PlanChangeCallbackReceiver& r) { r.onPlanChanged(*this, allBlocksChanged); });

    if (plan->empty())
    {
        if (!byBuilding)
            destructionReceivers.notifyInPlace([this](PlanCombatCallbackReceiver& r) { r.onPlanDestroyed(*this); });
        if (recomputeStatistics)
        {
            startStatisticsWork(allBlocksChanged, byBuilding);
            runStatisticsWorkNow();
        }
        requestDeletion();
        return;
    }

    if (!recomputeStatistics)
        return;
    startStatisticsWork(allBlocksChanged, byBuilding);
    if (plan->numBlocks() <= maxBlocksForImmediateStatistics)
        runStatisticsWorkNow();
    else
        startAsyncWork(statsWork);
}

void Plan::startStatisticsWork(bool allBlocksChanged, bool byBuilding)
{
    if (statsWork)
        statsWork->cancel();
    statsWork = std::make_shared<PlanStatsWorkPacket>(*plan, allBlocksChanged, byBuilding);
    statsWork->name = "Plan Stats";
}

void Plan::runStatisticsWorkNow()
{
    const std::shared_ptr<PlanStatsWorkPacket> work = statsWork;
    try
    {
        work->run();
    }
    catch (const std::exception& e)
    {
        ut::err << "Exception executing packet Plan Stats: " << e.what() << std::endl;
    }
    {
        ut::TimedLockGuard<std::mutex> guard(work->mutex, UT_LOCK_SITE, "work.mutex");
        work->completeRun();
    }
    isAsyncWorkFinished();
}

bool Plan::isAsyncWorkFinished()
{
    if (!statsWork)
        return true;
    // A cancelled packet never finishes, or finishes over an emptied copy:
    // either way its results are not this plan's.
    if (statsWork->isCancelled())
    {
        statsWork.reset();
        return true;
    }
    if (!statsWork->isFinished())
        return false;

    // Taken out first: a receiver's change may start the next work.
    const std::shared_ptr<PlanStatsWorkPacket> work = std::move(statsWork);
    statsWork.reset();
    // A run that failed delivers nothing; the receivers keep what they had.
    if (!work->statistics)
        return true;
    plan->setStatistics(work->statistics);
    statistics = work->statistics;
    if (work->bspTree && getEntity())
    {
        if (BspTree* tree = getEntity()->findComponent<BspTree>())
            tree->setTree(work->bspTree);
    }
    // An empty plan asked for its deletion in the change step already.
    if (work->allHolographic && !plan->empty())
        requestDeletion();
    changeReceivers.notifyInPlace([&](PlanChangeCallbackReceiver& r) { r.onPlanStatisticsReady(*this, *work); });
    return true;
}

void Plan::postInitialize()
{
    planChanged(true, false, false);

    PlanStatsWorkPacket work(*plan, true, false);
    work.buildBspTree = false;
    work.name = "Plan Stats";
    work.run();
    plan->setStatistics(work.statistics);
    statistics = work.statistics;
    changeReceivers.notifyInPlace([&](PlanChangeCallbackReceiver& r) { r.onPlanStatisticsReady(*this, work); });
    if (work.allHolographic && !plan->empty())
        requestDeletion();
}

void Plan::requestDeletion()
{
    const LockedScene locked = getLockedScene();
    if (!locked.scene)
        return;
    ut::TimedLockGuard<std::recursive_mutex> guard(*locked.mutex, UT_LOCK_SITE, "scene mutex");
    locked.scene->setForDeletion(getEntity(), 0);
}

bool Plan::writesEvents() const
{
    const IScene* scene = getScene();
    return scene && !scene->isOnClient();
}

void Plan::sendEvent(const DataStream& event, int mode)
{
    if (writesEvents())
        sendComponentEvent(event, mode);
}

void Plan::sendAddedEvent(PlanEvent code, const std::vector<BlockPlanItem*>& added)
{
    if (!writesEvents())
        return;
    DataStream event;
    event << uint8_t(code) << uint32_t(added.size());
    for (const BlockPlanItem* item : added)
    {
        event << int32_t(item->parent ? item->parent->index : -1);
        item->serialize(event);
    }
    sendEvent(event, 1);
}

void Plan::serialize(IOutDataStream& out) const
{
    out << singleBlockDestruction << preventPlayerBlockDestruction;
    plan->serialize(out);
}

void Plan::deserialize(IInDataStream& in)
{
    bool single = true;
    bool prevent = true;
    in >> single >> prevent;
    BlockPlan read;
    read.deserialize(in);
    singleBlockDestruction = single;
    preventPlayerBlockDestruction = prevent;
    *plan = std::move(read);
}

void Plan::writeUpdate(IOutDataStream& out) const
{
    out << uint8_t(Full);
    serialize(out);
}

void Plan::toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const
{
    DataBase& database = databaseOf(table);
    DataTable* items = database.createTable(tableName(entityIndex, "_BlockPlan"), BaseColumn::Int32);
    DataTable* meta = database.createTable(tableName(entityIndex, "_BlockPlanMeta"));
    plan->toDataTable(*items, *meta);
    row.set("single_block_destruction", singleBlockDestruction);
    row.set("prevent_player_block_destruction", preventPlayerBlockDestruction);
}

void Plan::fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex)
{
    DataBase& database = databaseOf(table);
    DataTable* items = database.getTable(tableName(entityIndex, "_BlockPlan"));
    DataTable* meta = database.getTable(tableName(entityIndex, "_BlockPlanMeta"));
    plan->fromDataTable(*items, *meta);
    singleBlockDestruction = row.get("single_block_destruction", true);
    preventPlayerBlockDestruction = row.get("prevent_player_block_destruction", true);
    planChanged(true, false, false);
}

Plan* Plan::clone() const
{
    return new Plan(*this);
}

bool Plan::updatesInParallel() const
{
    return true;
}

} // namespace cp
