#pragma once

#include "common/entity/componentlist.h"
#include "common/entity/componenttype.h"

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>

enum class DescriptorKind : uint8_t;

// The per-type functions through which the shared code creates components and
// their lists: each layer records its component classes in one registration
// function (registerEntityCoreComponents and the like), which every program's
// start-up and every test program calls before it makes entities. Registering
// again changes nothing. The process's registry serves unless a test installs
// one of its own.
class ComponentRegistry
{
public:
    // A new component of the number without entity (the shared class).
    using Creator = cp::BaseComponent* (*)(int type);
    using ListCreator = std::shared_ptr<IComponentList> (*)();
    using ListChange = bool (*)(IComponentList& list, cp::BaseComponent* component);
    // Sets the values that a descriptor kind gives the held component.
    using KindPreparation = void (*)(cp::BaseComponent& component, DescriptorKind kind);

    struct Entry
    {
        Creator create = nullptr;
        ListCreator createList = nullptr;
        ListChange addToList = nullptr;
        ListChange removeFromList = nullptr;
        KindPreparation prepareForKind = nullptr;

        bool operator==(const Entry& other) const = default;
    };

    // The registry in use.
    static ComponentRegistry& current();
    // Installs a registry for the whole process (null: the process's own) and
    // returns the previous one, null for the process's own. The caller keeps
    // ownership. For tests.
    static ComponentRegistry* install(ComponentRegistry* registry);

    // Records the functions of a number. Throws std::logic_error for a number
    // outside the table, a creator for a number that the shared factory does
    // not make, or different functions for a number already recorded.
    void registerType(int type, const Entry& entry);
    // The functions of a number; all null when none were recorded.
    Entry find(int type) const;

private:
    mutable std::mutex mutex;
    // Indexed like componentTypeTable.
    std::array<Entry, componentTypeTable.size()> entries{};
};

namespace detail
{
template <class T>
cp::BaseComponent* createComponentOf(int)
{
    return new T(nullptr);
}

template <class T>
std::shared_ptr<IComponentList> createComponentListOf()
{
    return std::make_shared<ComponentList<T>>();
}

template <class T>
void prepareComponentForKind(cp::BaseComponent& component, DescriptorKind kind)
{
    if (T* typed = dynamic_cast<T*>(&component))
        typed->prepareForKind(kind);
}

template <class T>
constexpr void checkComponentClass()
{
    static_assert(T::Slot == TypeToSlot(T::Type), "a component class's slot must match its type number");
}
} // namespace detail

// The list functions of class T for its number in the current registry, for
// types whose components each program makes itself (10, 215) and the dummies.
template <class T>
void registerComponentList()
{
    detail::checkComponentClass<T>();
    ComponentRegistry::Entry entry;
    entry.createList = &detail::createComponentListOf<T>;
    entry.addToList = &addToTypedList<T>;
    entry.removeFromList = &removeFromTypedList<T>;
    ComponentRegistry::current().registerType(T::Type, entry);
}

// The shared class T of its number in the current registry: its creator, its
// list functions and, when T has `prepareForKind(DescriptorKind)`, the values
// it takes in the descriptor kinds.
template <class T>
void registerComponentType()
{
    detail::checkComponentClass<T>();
    static_assert(findComponentType(T::Type)->creator == ComponentCreator::shared,
                  "only numbers of the shared factory have a shared class");
    ComponentRegistry::Entry entry;
    entry.create = &detail::createComponentOf<T>;
    entry.createList = &detail::createComponentListOf<T>;
    entry.addToList = &addToTypedList<T>;
    entry.removeFromList = &removeFromTypedList<T>;
    if constexpr (requires(T& component, DescriptorKind kind) { component.prepareForKind(kind); })
        entry.prepareForKind = &detail::prepareComponentForKind<T>;
    ComponentRegistry::current().registerType(T::Type, entry);
}

// A new empty component of the number, owned by the caller, without entity and
// with sync state 0: the program's own class first, else the shared class;
// null for a number the program does not make (obsolete numbers, dummies, the
// other program's types, numbers outside the table). Throws std::logic_error
// when a shared number has no registered class (a registration is missing) or
// a factory makes a component of another number.
cp::BaseComponent* CreateComponent(int type);
