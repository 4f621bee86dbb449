#pragma once

#include "common/util/uuid.h"

#include <boost/container/flat_set.hpp>

#include <cstdint>

class Entity;
class IScene;

namespace cp
{

// What the turrets ask of a craft's AI (the ship AI, type 212, and the
// fighter AI, type 214): who it counts as friend or enemy. The AI components
// implement it; the turrets find it by type number on the craft.
class AIComponentView
{
public:
    // The entity's index is a registered friend entity or its faction a
    // registered friend faction.
    virtual bool isRegisteredFriend(Entity& entity) const = 0;
    // False for the AI's own entity and for entities the scene deletes;
    // otherwise whether the AI counts the entity as an enemy.
    virtual bool isEnemy(IScene& scene, Entity& entity) const = 0;
    // Adds the registered enemies, the entities of the registered enemy
    // factions and the crafts whose AI counts this craft as enemy; entities
    // the scene deletes are left out.
    virtual void getEnemies(boost::container::flat_set<Entity*>& enemies) const = 0;

protected:
    ~AIComponentView() = default;
};

// What the turrets read of a fighter's AI (type 214): its orders and the
// entity they are aimed at.
class FighterAIView
{
public:
    // The order value under which a fighter attacks (boards) its target.
    static constexpr int32_t AttackingOrder = 5;

    virtual int32_t getOrders() const = 0;
    virtual ut::uuid getTarget() const = 0;

protected:
    ~FighterAIView() = default;
};

} // namespace cp
