#pragma once

#include "common/entity/basecomponent.h"

#include <boost/container/flat_set.hpp>

#include <cstddef>

// A scene's list of the components of one type, reached without knowing the
// type. A list never owns its components; the scene adds a component when its
// entity enters the scene's entity list and removes it when the entity leaves.
// No lock: only the scene's entity-list operations change a list.
class IComponentList
{
public:
    virtual ~IComponentList() = default;

    // Inserts a component of the list's own type: the program's step first,
    // then the shared one. True when the type was handled (a member stays a
    // single member); false, with the list unchanged, for a type without list
    // here or a list of another type.
    bool add(cp::BaseComponent* component);
    // Erases like add inserts; true when the type was handled, whether or not
    // the component was a member.
    bool remove(cp::BaseComponent* component);
    virtual std::size_t size() const = 0;
    virtual bool empty() const = 0;

    // The program's own steps of add and remove (ProgramHooks).
    bool addProgramComponent(cp::BaseComponent* component);
    bool removeProgramComponent(cp::BaseComponent* component);
};

// The list of the components of class T, in ascending address order.
template <class T>
class ComponentList : public IComponentList
{
public:
    std::size_t size() const override { return components.size(); }
    bool empty() const override { return components.empty(); }

    boost::container::flat_set<T*> components;
};

// Inserts the component when the list is a list of T and the component a T;
// false otherwise. Also the body of a program's add step for its own types.
template <class T>
bool addToTypedList(IComponentList& list, cp::BaseComponent* component)
{
    auto* typed = dynamic_cast<ComponentList<T>*>(&list);
    T* member = dynamic_cast<T*>(component);
    if (!typed || !member)
        return false;
    typed->components.insert(member);
    return true;
}

// Erases the component when the list is a list of T and the component a T;
// false otherwise.
template <class T>
bool removeFromTypedList(IComponentList& list, cp::BaseComponent* component)
{
    auto* typed = dynamic_cast<ComponentList<T>*>(&list);
    T* member = dynamic_cast<T*>(component);
    if (!typed || !member)
        return false;
    typed->components.erase(member);
    return true;
}
