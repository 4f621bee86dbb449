#pragma once

#include <cstdint>
#include <memory>

class Entity;
class TurretDescriptor;
namespace cp
{
class Crew;
class Weapons;
} // namespace cp

// A turret as an item: everything needed to build the turret entity again
// (its weapons, crew, size, turning speed, flags and used turret slots)
// without a place in the world. A template always holds weapons and crew of
// its own, never attached to an entity; only the move constructor leaves the
// source without them. No lock.
class TurretTemplate
{
public:
    // Size 0.5, turning speed 1, one slot, no weapons, an empty crew.
    TurretTemplate();
    // From a turret entity's Turret, then clones of its Weapons and Crew;
    // a missing one throws the missing-component error.
    explicit TurretTemplate(const Entity& turret);
    TurretTemplate(const TurretTemplate& other);
    TurretTemplate(TurretTemplate&& other) noexcept;
    TurretTemplate& operator=(const TurretTemplate& other);
    // Takes the turret values and exchanges weapons and crew with the
    // source; favourite and trash stay.
    TurretTemplate& operator=(TurretTemplate&& other) noexcept;
    ~TurretTemplate();

    // A turret entity's description: clones of the weapons and crew, and
    // the template's values in its Turret.
    TurretDescriptor makeDescriptor() const;

    float size = 0.5f;
    float turningSpeed = 1.0f;
    bool automatic = false;
    bool coaxial = false;
    int32_t slots = 1;
    bool favorite = false;
    bool trash = false;
    std::shared_ptr<cp::Weapons> weapons;
    std::shared_ptr<cp::Crew> crew;
};
