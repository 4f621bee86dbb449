#pragma once

#include "common/util/uuid.h"

#include <cstdint>
#include <memory>

class Entity;
namespace cp
{
class BaseComponent;
}
namespace lua
{
class State;
}

// The object whose life a scene ties to an entity in its entity list, or to a
// script state that asked it for references. References observe it weakly:
// once it is gone, the pointers they carry must not be used.
class ReferenceSentinel
{
};

// A scene's entity, held beyond the current call: valid while the entity's
// sentinel lives, and never again after. The empty reference has expired
// observers, a null entity and the nil index.
struct EntityReference
{
    EntityReference() = default;
    // Observes the sentinel (raising only its weak count); index is the
    // entity's index at the time of the request.
    EntityReference(const std::shared_ptr<ReferenceSentinel>& sentinel, Entity* entity, const ut::uuid& index)
        : sentinel(sentinel), entity(entity), index(index)
    {
    }

    std::weak_ptr<ReferenceSentinel> sentinel;
    Entity* entity = nullptr; // not owned
    ut::uuid index;
};

// An entity as seen by one script state: it also expires when the state
// leaves the scene.
struct ScriptEntityReference : EntityReference
{
    ScriptEntityReference() = default;
    ScriptEntityReference(const std::shared_ptr<ReferenceSentinel>& sentinel,
                          const std::shared_ptr<ReferenceSentinel>& stateSentinel, lua::State* state,
                          Entity* entity, const ut::uuid& index)
        : EntityReference(sentinel, entity, index), stateSentinel(stateSentinel), state(state)
    {
    }

    std::weak_ptr<ReferenceSentinel> stateSentinel;
    lua::State* state = nullptr; // not owned
};

// A component of an entity as seen by one script state; type is the
// component's type number, copied when the reference is made.
struct ScriptComponentReference : ScriptEntityReference
{
    ScriptComponentReference() = default;
    ScriptComponentReference(const std::shared_ptr<ReferenceSentinel>& sentinel,
                             const std::shared_ptr<ReferenceSentinel>& stateSentinel, lua::State* state,
                             Entity* entity, const ut::uuid& index, cp::BaseComponent* component, int32_t type)
        : ScriptEntityReference(sentinel, stateSentinel, state, entity, index), component(component), type(type)
    {
    }

    cp::BaseComponent* component = nullptr; // not owned
    int32_t type = 0;
};
