#pragma once

#include "common/util/math/matrix.h"
#include "common/world/items/material.h"
#include "common/world/items/rarity.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <memory>
#include <string>

class Beam;
class Color;
class DataRow;
class IInDataStream;
class IOutDataStream;
class Projectile;
class Shot;
namespace cp
{
class Weapons;
}

// Owns the shot template of a weapon: one projectile or one beam. Exactly one
// of the typed pointers is set, and it points at the owned shot.
class ShotContainer
{
public:
    // A default projectile.
    ShotContainer();
    ShotContainer(const ShotContainer& other);
    ShotContainer& operator=(const ShotContainer& other);
    ~ShotContainer();

    void setProjectile(const Projectile& projectile);
    void setBeam(const Beam& beam);

    Shot* shot = nullptr;
    Projectile* projectile = nullptr;
    Beam* beam = nullptr;

private:
    std::unique_ptr<Shot> owned;
};

// One gun of a turret or fighter: where it sits, how often, how far and how
// precisely it fires, how it looks and sounds, and the shot it fires. The
// weapons component that holds it sets the owner and reaches the world
// (scene, holder, fire receivers) for it.
class Weapon
{
public:
    explicit Weapon(cp::Weapons* owner = nullptr);

    // matrix = translation by localPosition, then the holder's weapons transform.
    void updateTransform();
    // One firing from a point of the weapon's frame (or from shotPosition):
    // `shots` shots when the holder reports the line of fire free. The
    // owner's entity must be in a scene.
    void fire(const glm::vec3& point, const Color& color, float damageFactor);
    void fire(const Color& color, float damageFactor);

    float getDPS() const;
    bool isArmed() const;
    bool isUnarmed() const { return !isArmed(); }

    // Owner and matrix are not part of either form. A shot type other than 0
    // or 1 leaves the template as it was; a material outside 0..6 throws
    // std::invalid_argument.
    void serialize(IOutDataStream& out) const;
    void deserialize(IInDataStream& in);
    void toTable(const DataRow& row) const;
    void fromTable(const DataRow& row);

    cp::Weapons* owner = nullptr;
    Matrix matrix;
    Material material;
    Rarity rarity;
    int32_t tech = 0;
    glm::vec3 localPosition{0.0f};
    glm::vec3 shotPosition{0.0f};
    float fireDelay = 0.0f;
    float reach = 0.0f;
    float accuracy = 1.0f;
    float recoil = 0.0f;
    float shieldPenetration = 0.0f;
    int32_t shots = 1;
    int32_t appearance = 0;
    int32_t visualSeed = 0;
    bool continuous = false;
    bool seeker = false;
    std::string icon;
    std::string name;
    std::string prefix;
    std::string sound;
    ShotContainer shot;

private:
    void fireShot(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& velocity, const Color& color,
                  float damageFactor);
};
