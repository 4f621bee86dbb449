#include "common/components/crew/lootattractor.h"

#include "common/entity/entity.h"
#include "common/entity/iscene.h"

#include <algorithm>
#include <mutex>

namespace cp
{

namespace
{

constexpr float baseRange = 35.0f;
constexpr float unattendedRange = 100.0f;
constexpr int32_t rangeStat = 21;

float rangeIn(const IScene* scene, float range)
{
    return scene && scene->isUnattended() ? std::max(range, unattendedRange) : range;
}

} // namespace

LootAttractor::LootAttractor(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

float LootAttractor::getRange() const
{
    return rangeIn(getScene(), range);
}

void LootAttractor::connect()
{
    if (auto* bonuses = getEntity()->findComponent<StatsBonuses>())
        bonuses->registerChangeReceiver(this, 0);
}

void LootAttractor::onSceneChanged(IScene* previous, IScene* current)
{
    if (previous)
        previous->recomputeMaxLootAttractorRange(rangeIn(previous, range));
    if (current)
        current->raiseMaxLootAttractorRange(rangeIn(current, range));
}

void LootAttractor::onStatsBonusesChanged(StatsBonuses& bonuses)
{
    const float old = range;
    range = std::max(0.0f, bonuses.getBonusedValue(rangeStat, baseRange));
    if (range == old)
        return;
    const LockedScene locked = getLockedScene();
    if (!locked.scene)
        return;
    std::lock_guard lock(*locked.mutex);
    locked.scene->raiseMaxLootAttractorRange(getRange());
}

} // namespace cp
