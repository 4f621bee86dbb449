#pragma once

#include "common/entity/componentlist.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

// A new empty list for a component type: the program's own factory first,
// then the list registered for a shared type; an empty pointer for a type
// without a list.
std::shared_ptr<IComponentList> CreateComponentList(int type);

// A scene's typed component lists by type number. Lists are made on first need
// and kept, possibly empty, as long as the registry lives. A type without a
// list keeps an empty entry and is asked for again next time. No lock: the
// scene changes it only inside its entity-list operations.
class ComponentListRegistry
{
public:
    // The list of the type, made when missing; null for a type without a list.
    IComponentList* getComponentList(int type);
    // The list of the type if one was made; never makes one.
    IComponentList* findComponentList(int type) const;
    // Adds the component to, or removes it from, the list of its own type;
    // nothing for a type without a list.
    void add(cp::BaseComponent* component);
    void remove(cp::BaseComponent* component);

    // The components of class T, ascending by address; a set that stays empty
    // when there is no list of T's type. Creates nothing.
    template <class T>
    const boost::container::flat_set<T*>& getComponents() const
    {
        if (const auto* list = dynamic_cast<const ComponentList<T>*>(findComponentList(T::Type)))
            return list->components;
        static const boost::container::flat_set<T*> none;
        return none;
    }

    // Number of types asked for so far, with or without a list.
    std::size_t numEntries() const { return lists.size(); }

private:
    std::unordered_map<int32_t, std::shared_ptr<IComponentList>> lists;
};
