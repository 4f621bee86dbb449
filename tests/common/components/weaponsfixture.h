#pragma once

#include "common/components/combat/weapons.h"
#include "common/entity/entity.h"
#include "common/util/math/ray.h"
#include "common/world/items/beam.h"
#include "common/world/items/projectile.h"
#include "tests/support/model/fakescene.h"

#include <string>
#include <vector>

namespace test
{

// A carrier with settable answers that records the rays and energy draws.
class FakeWeaponsHolder : public cp::Weapons::IWeaponsHolder
{
public:
    bool canShoot() override { return true; }
    bool isLineOfFireFree(const Ray& ray) override
    {
        rays.push_back(ray);
        return lineOfFireFree;
    }
    ut::uuid getShooter() override { return shooter; }
    ut::uuid getCollisionException() override { return shooter; }
    int32_t getFactionIndex() override { return faction; }
    const Matrix& getWeaponsTransform() override { return transform; }
    bool hasEnergy(double) override { return energy; }
    void consumeEnergy(double amount) override { consumed.push_back(amount); }
    glm::dvec3 getVelocity() override { return velocity; }
    ut::uuid getTarget() override { return target; }
    bool hasPilot() override { return pilot; }
    bool isManuallyControlled() override { return false; }
    float getDamageMultiplier() override { return damageMultiplier; }

    bool lineOfFireFree = true;
    bool energy = true;
    bool pilot = false;
    int32_t faction = 3;
    float damageMultiplier = 1.0f;
    ut::uuid shooter{1, 2};
    ut::uuid target;
    Matrix transform;
    glm::dvec3 velocity{0.0};
    std::vector<Ray> rays;
    std::vector<double> consumed;
};

// Records the fire notifications as text: "shot", "start", "stop".
class FireLog : public cp::Weapons::FireCallbackReceiver
{
public:
    void onShotFired(cp::Weapons&, Weapon&, Shot&) override { events.push_back("shot"); }
    void onStartFiring(cp::Weapons&) override { events.push_back("start"); }
    void onStopFiring(cp::Weapons&) override { events.push_back("stop"); }
    std::vector<std::string> events;
};

// A weapon firing a damaging projectile fireDelay seconds apart.
inline Weapon gun(float fireDelay, float damage = 10.0f)
{
    Weapon weapon;
    weapon.fireDelay = fireDelay;
    weapon.reach = 100.0f;
    Projectile shot;
    shot.setFloatProperty(Shot::Damage, damage);
    shot.velocity = 50.0f;
    weapon.shot.setProjectile(shot);
    return weapon;
}

// An entity with weapons in a scene, carried by a fake holder.
struct ArmedEntity
{
    ArmedEntity()
    {
        weapons = static_cast<cp::Weapons*>(entity.addComponent(cp::Weapons::Type));
        scene.addEntity(entity);
        entity.initialize();
        weapons->setHolder(&holder);
        weapons->registerFireCallbackReceiver(&log);
    }

    size_t shotsFired() const { return scene.shots.size(); }

    FakeScene scene;
    Entity entity;
    cp::Weapons* weapons = nullptr;
    FakeWeaponsHolder holder;
    FireLog log;
};

} // namespace test
