#include "common/entity/componentregistry.h"

#include "tests/common/entity/probecomponents.h"
#include "tests/common/entity/testhooks.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace
{

using test::ProbeRegistry;

// What CreateComponent gives for a number: nothing, the shared probe, or a
// program's own class.
enum class Made
{
    nothing,
    shared,
    programClass,
};

Made made(int type, const std::type_info& programClass)
{
    std::unique_ptr<cp::BaseComponent> component(CreateComponent(type));
    if (!component)
        return Made::nothing;
    EXPECT_EQ(component->getType(), type);
    EXPECT_EQ(component->getSlot(), TypeToSlot(type));
    EXPECT_EQ(component->getEntity(), nullptr);
    EXPECT_EQ(component->getSyncState(), 0);
    const cp::BaseComponent& created = *component;
    return typeid(created) == programClass ? Made::programClass : Made::shared;
}

TEST(ComponentFactory, AsksTheProgramFirstThenTheSharedClass)
{
    ProbeRegistry probes;
    struct Case
    {
        int type;
        Made client;
        Made server;
    };
    const Case cases[] = {
        {207, Made::programClass, Made::shared},   {10, Made::programClass, Made::programClass},
        {3, Made::shared, Made::shared},           {21000, Made::shared, Made::shared},
        {509, Made::nothing, Made::nothing},       {20000, Made::nothing, Made::nothing},
        {20001, Made::nothing, Made::programClass}, {10001, Made::programClass, Made::nothing},
        {452, Made::nothing, Made::nothing},       {30000, Made::nothing, Made::nothing},
        {18, Made::nothing, Made::nothing},
    };
    {
        test::ClientLikeHooks client;
        for (const Case& c : cases)
        {
            const std::type_info& own = c.type == 10      ? typeid(test::ClientScripts)
                                        : c.type == 10001 ? typeid(test::TurretMeshProbe)
                                                          : typeid(test::ClientControlUnit);
            EXPECT_EQ(made(c.type, own), c.client) << "client " << c.type;
        }
    }
    {
        test::ServerLikeHooks server;
        for (const Case& c : cases)
        {
            const std::type_info& own = c.type == 10 ? typeid(test::ServerScripts) : typeid(test::WreckageCreatorProbe);
            EXPECT_EQ(made(c.type, own), c.server) << "server " << c.type;
        }
    }
}

TEST(ComponentFactory, RefusesASharedNumberWithoutRegisteredClass)
{
    ComponentRegistry empty;
    ComponentRegistry* previous = ComponentRegistry::install(&empty);
    EXPECT_THROW(CreateComponent(3), std::logic_error);
    EXPECT_EQ(CreateComponent(20000), nullptr);
    ComponentRegistry::install(previous);
}

// A program hook that answers a number with a class of another number.
class WrongClassHooks : public test::InstalledHooks
{
public:
    cp::BaseComponent* createProgramComponent(int type) override
    {
        return type == 201 ? new test::Probe<205>(nullptr) : nullptr;
    }
};

TEST(ComponentFactory, RefusesAComponentOfAnotherNumber)
{
    ProbeRegistry probes;
    WrongClassHooks hooks;
    const int before = test::liveProbes();
    EXPECT_THROW(CreateComponent(201), std::logic_error);
    EXPECT_EQ(test::liveProbes(), before);
}

TEST(ComponentRegistry, RegistersOnceAndRefusesASecondClass)
{
    ComponentRegistry registry;
    ComponentRegistry* previous = ComponentRegistry::install(&registry);
    registerComponentType<test::Probe<3>>();
    registerComponentType<test::Probe<3>>();
    EXPECT_NE(registry.find(3).create, nullptr);
    using OtherClass = test::ProgramProbe<3, 'x'>;
    EXPECT_THROW(registerComponentType<OtherClass>(), std::logic_error);
    // Numbers the shared factory does not make take a list only.
    registerComponentList<test::Probe<10>>();
    EXPECT_EQ(registry.find(10).create, nullptr);
    EXPECT_NE(registry.find(10).createList, nullptr);
    ComponentRegistry::Entry withCreator;
    withCreator.create = [](int) -> cp::BaseComponent* { return nullptr; };
    EXPECT_THROW(registry.registerType(10, withCreator), std::logic_error);
    EXPECT_THROW(registry.registerType(18, ComponentRegistry::Entry{}), std::logic_error);
    ComponentRegistry::install(previous);
}

} // namespace
