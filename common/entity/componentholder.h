#pragma once

#include "common/entity/basecomponent.h"

#include <cstddef>
#include <memory>
#include <vector>

// The components of an entity or an entity descriptor: at most one per type,
// in a vector indexed by slot (an empty slot holds null), owned and deleted by
// the holder. The vector only grows while components live in it and is emptied
// as a whole. No lock: whoever changes a holder keeps other threads out.
class ComponentHolder
{
public:
    ComponentHolder() = default;
    // Clones every component of other into the same slot; the clones are unattached.
    ComponentHolder(const ComponentHolder& other);
    // Takes the other's components; the other is left empty.
    ComponentHolder(ComponentHolder&& other) noexcept;
    ComponentHolder& operator=(const ComponentHolder& other);
    ComponentHolder& operator=(ComponentHolder&& other) noexcept;
    virtual ~ComponentHolder();

    // The component of the number: the one in its slot if there is one, else a
    // new one from CreateComponent; null when the program makes nothing for the
    // number. Throws std::runtime_error for a number outside the type table.
    virtual cp::BaseComponent* addComponent(int type);
    // A clone of the component stored in its slot; when the slot is taken, the
    // component already there (the argument stays with the caller either way).
    virtual cp::BaseComponent* addComponent(const cp::BaseComponent& component);
    // Replaces the component of the argument's type by a clone of the argument
    // (which may be the held component itself). When the removal throws,
    // nothing changes.
    virtual cp::BaseComponent* replaceComponent(const cp::BaseComponent& component);
    // Deletes every component of the number.
    virtual void removeComponent(int type);
    // Deletes the component at the index, if any; an index outside the vector is ignored.
    virtual void removeComponentAtSlot(int slot);
    // Reports a failed typed lookup: the calling thread's stack trace.
    virtual void onComponentNotFound(int type) const;

    // Deletes every component and empties the vector.
    void clearComponents();
    // The components in slot order; the holder keeps them.
    std::vector<cp::BaseComponent*> getComponents() const;
    // The component of the number, null when its slot is empty or holds another
    // type. Throws std::runtime_error for a number outside the type table.
    cp::BaseComponent* findComponent(int type) const;
    // Whatever the slot holds; null for an empty slot or an index outside the vector.
    cp::BaseComponent* getComponentAtSlot(int slot) const;
    // Length of the slot vector.
    std::size_t numSlots() const { return components.size(); }

    // The component of class T. Missing (or its slot holding another type):
    // onComponentNotFound, then std::runtime_error "Component <name> not found".
    template <class T>
    T* getComponent() const
    {
        if (T* component = findComponent<T>())
            return component;
        throwComponentNotFound(T::Type);
    }

    // The component of class T, or null.
    template <class T>
    T* findComponent() const
    {
        if (static_cast<std::size_t>(T::Slot) < components.size())
        {
            cp::BaseComponent* component = components[T::Slot];
            if (component && component->getType() == T::Type)
                return static_cast<T*>(component);
        }
        return nullptr;
    }

protected:
    // A component that the holder made (created or cloned) has just been
    // stored. An entity attaches it here.
    virtual void adoptComponent(cp::BaseComponent* component);

    // Calls f on every component in slot order. Indexes the vector and re-reads
    // its length, so components added during the walk do not break it.
    template <class F>
    void forEachComponent(F f) const
    {
        for (std::size_t i = 0; i < components.size(); ++i)
        {
            if (cp::BaseComponent* component = components[i])
                f(*component);
        }
    }

    [[noreturn]] void throwComponentNotFound(int type) const;

    std::vector<cp::BaseComponent*> components;

private:
    // Stores a component in its (empty) slot, growing the vector, and adopts it.
    cp::BaseComponent* store(std::unique_ptr<cp::BaseComponent> component);
};
