#include "common/entity/componentholder.h"

#include "common/entity/componentregistry.h"
#include "common/util/diagnostics/stacktrace.h"

#include <stdexcept>
#include <string>
#include <utility>

ComponentHolder::ComponentHolder(const ComponentHolder& other)
{
    try
    {
        for (cp::BaseComponent* component : other.components)
        {
            if (component)
                store(std::unique_ptr<cp::BaseComponent>(component->clone()));
        }
    }
    catch (...)
    {
        clearComponents();
        throw;
    }
}

ComponentHolder::ComponentHolder(ComponentHolder&& other) noexcept : components(std::move(other.components))
{
    other.components.clear();
}

ComponentHolder& ComponentHolder::operator=(const ComponentHolder& other)
{
    if (this != &other)
    {
        ComponentHolder copy(other);
        clearComponents();
        components = std::move(copy.components);
        copy.components.clear();
        forEachComponent([this](cp::BaseComponent& component) { adoptComponent(&component); });
    }
    return *this;
}

ComponentHolder& ComponentHolder::operator=(ComponentHolder&& other) noexcept
{
    if (this != &other)
    {
        clearComponents();
        components = std::move(other.components);
        other.components.clear();
    }
    return *this;
}

ComponentHolder::~ComponentHolder()
{
    clearComponents();
}

cp::BaseComponent* ComponentHolder::addComponent(int type)
{
    const int slot = TypeToSlot(type);
    if (cp::BaseComponent* present = getComponentAtSlot(slot))
        return present;
    std::unique_ptr<cp::BaseComponent> created(CreateComponent(type));
    if (!created)
        return nullptr;
    return store(std::move(created));
}

cp::BaseComponent* ComponentHolder::addComponent(const cp::BaseComponent& component)
{
    if (cp::BaseComponent* present = getComponentAtSlot(component.getSlot()))
        return present;
    return store(std::unique_ptr<cp::BaseComponent>(component.clone()));
}

cp::BaseComponent* ComponentHolder::replaceComponent(const cp::BaseComponent& component)
{
    // Cloned first: the argument may be the very component that is removed.
    std::unique_ptr<cp::BaseComponent> copy(component.clone());
    removeComponent(copy->getType());
    if (cp::BaseComponent* present = getComponentAtSlot(copy->getSlot()))
        return present;
    return store(std::move(copy));
}

void ComponentHolder::removeComponent(int type)
{
    for (cp::BaseComponent*& component : components)
    {
        if (component && component->getType() == type)
            delete std::exchange(component, nullptr);
    }
}

void ComponentHolder::removeComponentAtSlot(int slot)
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= components.size())
        return;
    delete std::exchange(components[slot], nullptr);
}

void ComponentHolder::onComponentNotFound(int) const
{
    ut::printStackTrace();
}

void ComponentHolder::clearComponents()
{
    std::vector<cp::BaseComponent*> held = std::move(components);
    components.clear();
    for (cp::BaseComponent* component : held)
        delete component;
}

std::vector<cp::BaseComponent*> ComponentHolder::getComponents() const
{
    std::vector<cp::BaseComponent*> result;
    forEachComponent([&result](cp::BaseComponent& component) { result.push_back(&component); });
    return result;
}

cp::BaseComponent* ComponentHolder::findComponent(int type) const
{
    cp::BaseComponent* component = getComponentAtSlot(TypeToSlot(type));
    return component && component->getType() == type ? component : nullptr;
}

cp::BaseComponent* ComponentHolder::getComponentAtSlot(int slot) const
{
    if (slot < 0 || static_cast<std::size_t>(slot) >= components.size())
        return nullptr;
    return components[slot];
}

void ComponentHolder::adoptComponent(cp::BaseComponent*)
{
}

void ComponentHolder::throwComponentNotFound(int type) const
{
    const std::string text = "Component " + TypeToName(type) + " not found";
    onComponentNotFound(type);
    throw std::runtime_error(text);
}

cp::BaseComponent* ComponentHolder::store(std::unique_ptr<cp::BaseComponent> component)
{
    const std::size_t slot = static_cast<std::size_t>(component->getSlot());
    if (slot >= components.size())
        components.resize(slot + 1, nullptr);
    cp::BaseComponent* stored = component.release();
    components[slot] = stored;
    adoptComponent(stored);
    return stored;
}
