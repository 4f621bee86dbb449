#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/statsbonuses.h"

namespace cp
{

// Marks an entity as a collector of loot and holds its attraction range,
// which the scene's largest range follows. No saved or sent form.
class LootAttractor : public BaseComponent, public StatsBonuses::ChangeReceiver
{
public:
    static constexpr int Type = 225;
    static constexpr int Slot = TypeToSlot(Type);

    explicit LootAttractor(Entity* entity = nullptr);
    LootAttractor(const LootAttractor& other) = default;
    LootAttractor* clone() const override { return new LootAttractor(*this); }

    // The range; at least 100 in an unattended scene.
    float getRange() const;
    float getBaseRange() const { return range; }

    void connect() override;
    // Leaves the previous scene's maximum, raises the new one's.
    void onSceneChanged(IScene* previous, IScene* current) override;
    // The range becomes the bonused 35 (stat 21), at least 0.
    void onStatsBonusesChanged(StatsBonuses& bonuses) override;

private:
    float range = 35.0f;
};

} // namespace cp
