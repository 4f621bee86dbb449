#pragma once

#include "common/components/ai/aicomponentview.h"
#include "common/components/combat/durability.h"
#include "common/components/combat/torpedoviews.h"
#include "common/components/combat/turret.h"
#include "common/components/combat/turretai.h"
#include "common/components/combat/turretbases.h"
#include "common/components/combat/turretcontroller.h"
#include "common/components/combat/turrets.h"
#include "common/components/combat/weapons.h"
#include "common/components/crew/crew.h"
#include "common/components/crew/crewviews.h"
#include "common/components/spatial/children.h"
#include "common/components/spatial/localpositioner.h"
#include "common/components/spatial/position.h"
#include "common/components/systems/controlunit.h"
#include "common/components/systems/energysystem.h"
#include "common/entity/entity.h"
#include "common/entity/entitytype.h"
#include "common/entity/owner.h"
#include "common/entity/plan/plan.h"
#include "common/entity/statsbonuses.h"
#include "common/util/math/matrix.h"
#include "common/world/items/material.h"
#include "common/world/items/turrettemplate.h"
#include "tests/common/components/playerandpirates.h"
#include "tests/common/components/weaponsfixture.h"
#include "tests/support/model/fakescene.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace test
{

// A ship AI (type 212) with the answers the tests give it.
struct FakeShipAI : cp::BaseComponent, cp::AIComponentView
{
    static constexpr int Type = int(cp::Type::ShipAI);
    static constexpr int Slot = 29;
    FakeShipAI() : BaseComponent(nullptr, Type, Slot) {}
    bool isRegisteredFriend(Entity& entity) const override { return friends.contains(entity.getIndex()); }
    bool isEnemy(IScene&, Entity& entity) const override
    {
        return !friends.contains(entity.getIndex()) && !neutrals.contains(entity.getIndex());
    }
    void getEnemies(boost::container::flat_set<Entity*>& enemies) const override
    {
        enemies.insert(designated.begin(), designated.end());
    }
    FakeShipAI* clone() const override { return new FakeShipAI(*this); }

    std::set<ut::uuid> friends;
    std::set<ut::uuid> neutrals;
    std::vector<Entity*> designated;
};

// A fighter AI (type 214) with its orders and their target.
struct FakeFighterAI : cp::BaseComponent, cp::FighterAIView
{
    static constexpr int Type = int(cp::Type::FighterAI);
    static constexpr int Slot = 31;
    FakeFighterAI() : BaseComponent(nullptr, Type, Slot) {}
    int32_t getOrders() const override { return orders; }
    ut::uuid getTarget() const override { return target; }
    FakeFighterAI* clone() const override { return new FakeFighterAI(*this); }
    int32_t orders = 0;
    ut::uuid target;
};

// An asteroid's or wreckage's mineable material (type 400).
struct FakeMineable : cp::BaseComponent, cp::MineableMaterialView
{
    static constexpr int Type = int(cp::Type::MineableMaterial);
    FakeMineable(int material = 0, bool obvious = true)
        : BaseComponent(nullptr, Type, TypeToSlot(Type)), material(material), obvious(obvious)
    {
    }
    Material getMaterial() const override { return material; }
    bool isObviouslyMineable() const override { return obvious; }
    FakeMineable* clone() const override { return new FakeMineable(*this); }
    Material material;
    bool obvious;
};

// A gun of reach 100 whose projectiles fly at 100 m/s.
inline Weapon turretGun()
{
    Weapon weapon = gun(0.5f);
    weapon.reach = 100.0f;
    Projectile shot;
    shot.setFloatProperty(Shot::Damage, 10.0f);
    shot.velocity = 100.0f;
    weapon.shot.setProjectile(shot);
    return weapon;
}

// A mining laser: unarmed.
inline Weapon miningGun()
{
    Weapon weapon = gun(0.5f, 0.0f);
    Projectile shot;
    shot.setFloatProperty(Shot::MiningRawEfficiency, 1.0f);
    shot.setFloatProperty(Shot::Damage, 1.0f);
    weapon.shot.setProjectile(shot);
    return weapon;
}

inline TurretTemplate turretTemplate(const Weapon& weapon, int slots = 1, bool automatic = true)
{
    TurretTemplate turret;
    turret.weapons->addWeapon(weapon);
    turret.slots = slots;
    turret.automatic = automatic;
    return turret;
}

inline Matrix at(const glm::vec3& position)
{
    Matrix transform;
    transform.setPosition(position);
    return transform;
}

// An entity somewhere in the scene: a position, an owner, a type and what
// the test adds.
struct Thing
{
    explicit Thing(FakeScene& scene, const glm::vec3& position, int faction = 2, int entityType = 1)
    {
        entity.addComponent(cp::Position::Type);
        entity.addComponent(cp::Owner::Type);
        entity.addComponent(cp::EntityType(entityType, nullptr));
        entity.getComponent<cp::Owner>()->setFactionIndex(faction);
        entity.setIndex(ut::uuid::random());
        entity.getComponent<cp::Position>()->setPosition(position);
        this->scene = &scene;
    }
    void enter()
    {
        scene->addEntity(entity);
        entity.initialize();
        entity.onAddedToScene();
    }
    Entity entity;
    FakeScene* scene;
};

// A player's craft at the origin in a server scene: plan with a hull root
// (block 0) and turret mounts 1 to 4 of block type 20 on its top face, hull
// points, children, owner faction 1, turrets, turret bases and controller,
// a control unit, stat bonuses, a crew, energy and a ship AI double. Turrets
// made from templates join it through the scene.
struct TurretCraft
{
    TurretCraft()
    {
        scene.serverSector = true;
        scene.gameContext = &game;
        for (const int type : {cp::Position::Type, cp::Plan::Type, cp::Durability::Type, cp::Children::Type,
                               cp::Owner::Type, cp::EnergySystem::Type, cp::StatsBonuses::Type, cp::Crew::Type,
                               cp::TurretBases::Type, cp::Turrets::Type, cp::TurretController::Type,
                               cp::ControlUnit::Type})
            craft.addComponent(type);
        craft.addComponent(FakeShipAI());
        craft.getComponent<cp::Owner>()->setFactionIndex(1);
        craft.setIndex(ut::uuid::random());
        plan = craft.getComponent<cp::Plan>();
        plan->addBlock(glm::vec3(0.0f), glm::vec3(10.0f), -1, 0, Color(), Material(6), Matrix(), 1);
        scene.addEntity(craft);
        craft.initialize();
        craft.onAddedToScene();
        craft.getComponent<cp::Durability>()->setMaxDurability(1000.0);
        for (int index = 1; index <= 4; ++index)
            plan->addBlock(glm::vec3(2.0f * float(index) - 5.0f, 5.5f, 0.0f), glm::vec3(1.0f), 0, index, Color(),
                           Material(6), Matrix(), 20);
        turrets = craft.getComponent<cp::Turrets>();
        controller = craft.getComponent<cp::TurretController>();
        unit = craft.getComponent<cp::ControlUnit>();
        shipAI = static_cast<FakeShipAI*>(craft.findComponent(FakeShipAI::Type));
    }

    // A turret on mount part, standing on the craft's top face.
    cp::Turret* mount(const TurretTemplate& turret, int part, int group = 0)
    {
        Entity* entity =
            turrets->addTurret(turret, at(glm::vec3(2.0f * float(part) - 5.0f, 6.0f, 0.0f)), part);
        cp::Turret* component = entity->getComponent<cp::Turret>();
        component->setGroup(group);
        entity->getComponent<cp::LocalPositioner>()->updatePlacement();
        return component;
    }

    cp::TurretAI* aiOf(const cp::Turret* turret) { return turret->getEntity()->getComponent<cp::TurretAI>(); }

    FakeScene scene;
    PlayerAndPirates game;
    Entity craft;
    cp::Plan* plan = nullptr;
    cp::Turrets* turrets = nullptr;
    cp::TurretController* controller = nullptr;
    cp::ControlUnit* unit = nullptr;
    FakeShipAI* shipAI = nullptr;
};

} // namespace test
