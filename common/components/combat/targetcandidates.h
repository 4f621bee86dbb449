#pragma once

#include <glm/vec3.hpp>

#include <cstdint>
#include <span>
#include <vector>

class Entity;
class IScene;
namespace cp
{
class BaseComponent;
}

// One possible target of a turret. Lists are sorted ascending by kind, rank,
// squared distance, then entity address; the first entry becomes the target.
struct TargetCandidate
{
    // What attacks whom.
    enum Kind : int32_t
    {
        // A fighter or torpedo attacking the turret's own craft.
        AttackingOwnCraft = 0,
        // A torpedo attacking a friendly armed craft.
        AttackingFriend = 1,
        // A hostile fighter in range.
        EnemyFighter = 2,
        // Any hostile entity in range.
        Enemy = 3,
    };

    Entity* entity = nullptr; // not owned
    // Squared distance from the turret.
    float distance = 0.0f;
    // Kinds 2 and 3: the angle class (0 to 3, 0 nearest the turret's up
    // axis); kinds 0 and 1: how many sibling turrets already hold it.
    int32_t rank = 0;
    int32_t kind = Enemy;

    bool operator<(const TargetCandidate& other) const;
};

// The routines that fill a turret's candidate list, each from one source of
// entities. They read components only, append to the list and change nothing
// else; a missing component the routine needs (the turret's or a
// candidate's Position, the parent's Turrets, a candidate's entity type)
// throws the missing-component error, and entries appended before stay.
// Positions are compared in single precision; "in front" means a dot
// product of the turret's up axis with the direction not below 0 (NaN counts
// as in front).
namespace targetcandidates
{
// The turret's world position and up axis; throws without Position.
struct TurretFrame
{
    glm::vec3 position;
    glm::vec3 up;
};
TurretFrame frameOf(const Entity& turret);
// 0 when the cosine is above 0.85, 1 above 0.7, 2 above 0.5, else 3.
int32_t angleClass(float cosine);
// Appends the candidate with the given kind when it is in front and its
// squared distance is not above range squared.
void collectInRange(const TurretFrame& frame, Entity& candidate, float range, int32_t kind,
                    std::vector<TargetCandidate>& candidates);
} // namespace targetcandidates

// Kind 3 for every entity of the source (in its order) in front and in range.
template <class Entities>
void collectEnemies(const Entities& enemies, const Entity& turret, float range,
                    std::vector<TargetCandidate>& candidates)
{
    const targetcandidates::TurretFrame frame = targetcandidates::frameOf(turret);
    for (Entity* enemy : enemies)
        targetcandidates::collectInRange(frame, *enemy, range, TargetCandidate::Enemy, candidates);
}

// Kind 2 for the fighters (entity type 10) of the source in front and in range.
bool isFighter(const Entity& entity);
template <class Entities>
void collectEnemyFighters(const Entities& enemies, const Entity& turret, float range,
                          std::vector<TargetCandidate>& candidates)
{
    const targetcandidates::TurretFrame frame = targetcandidates::frameOf(turret);
    for (Entity* enemy : enemies)
    {
        if (isFighter(*enemy))
            targetcandidates::collectInRange(frame, *enemy, range, TargetCandidate::EnemyFighter, candidates);
    }
}

// Kind 0 for the fighters in front whose AI (the scene's fighter AI
// components, type 214) attacks the turret's craft, at any distance, ranked by
// the sibling turrets that hold them.
void collectAttackingFighters(std::span<cp::BaseComponent* const> fighterAIs, const Entity& turret,
                              std::vector<TargetCandidate>& candidates);
// Kind 0 for the torpedoes in front whose AI (the scene's torpedo AI
// components, type 505) flies at the turret's craft; only when there is none,
// kind 1 for those flying at an armed craft allied with the craft's faction,
// except torpedoes launched by such a craft at a craft of another faction.
void collectIncomingTorpedoes(std::span<cp::BaseComponent* const> torpedoAIs, const Entity& turret,
                              const IScene& scene, std::vector<TargetCandidate>& candidates);
