#pragma once

#include "common/entity/basecomponent.h"

#include <cstdint>

namespace ut
{
class uuid;
}

namespace cp
{

// The hull points of an entity: a current value and a maximum, which the
// current value may exceed only up to maximum × factor, and the flag that
// makes the hull invincible. Every change is marked for synchronisation.
class Durability : public BaseComponent
{
public:
    static constexpr int Type = 203;
    static constexpr int Slot = 20;
    static_assert(Slot == TypeToSlot(Type));

    // Told of damage taken by the hull.
    class DamageCallbackReceiver
    {
    public:
        virtual void onDamaged(Durability& durability, double amount, int32_t damageSource, int32_t damageType,
                               const ut::uuid& inflictor) = 0;

    protected:
        ~DamageCallbackReceiver() = default;
    };

    // Told of healing of the hull.
    class HealCallbackReceiver
    {
    public:
        virtual void onHealed(Durability& durability, double amount, const ut::uuid& healer) = 0;

    protected:
        ~HealCallbackReceiver() = default;
    };

    explicit Durability(Entity* entity);

    double getDurability() const { return durability; }
    double getMaxDurability() const { return maxDurability; }
    // current ÷ maximum; 0 when the maximum is 0.
    float getFraction() const;
    // The hull may hold at most maximum × factor.
    float getFactor() const { return malusFactor; }
    bool isInvincible() const { return invincible; }

    // Capped at maximum × factor, at least 0, at least 1 while invincible.
    void setDurability(double value);
    // A higher maximum raises the current value by the difference; a negative
    // maximum counts as 0; the current value is then capped.
    void setMaxDurability(double value);
    // Does not mark for synchronisation.
    void setInvincible(bool on) { invincible = on; }

    Durability* clone() const override;

private:
    double maxDurability = 0.0;
    double durability = 0.0;
    bool invincible = false;
    float malusFactor = 1.0f;
};

} // namespace cp
