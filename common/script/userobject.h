#pragma once

#include <cstdint>
#include <string>

namespace lua
{
class State;

// The name hash of a script type's Lua name: the id under which its maker and
// records are registered and which stream forms write for user objects. The
// empty name gives 5381.
int32_t nameHash(const std::string& name);
} // namespace lua

// A native object that scripts can hold: every script-visible class derives
// from it. It holds no data. Script values keep plain pointers to user
// objects; whoever made an object owns it and deletes it through the virtual
// destructor.
class UserObject
{
public:
    virtual ~UserObject() = default;

    // Whether the wrapped thing still exists; wrappers of things that can go
    // away override it.
    virtual bool valid() const { return true; }
    // Called each time the object is placed into a Lua state.
    virtual void bindToState(lua::State* /*state*/) {}

    // The id of the object's most-derived class, as registered by its maker.
    // std::out_of_range "map::at" for a class without a maker.
    int32_t typeId() const;
    // The Lua name registered for that id; throws like typeId.
    std::string typeName() const;
};
