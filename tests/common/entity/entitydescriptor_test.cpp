#include "common/entity/entitydescriptor.h"

#include "common/data/datastream.h"
#include "common/entity/entity.h"
#include "tests/common/entity/probecomponents.h"
#include "tests/common/entity/testhooks.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <vector>

namespace
{

using test::Probe;

class EntityDescriptorTest : public testing::Test
{
protected:
    test::ProbeRegistry probes;
};

std::vector<unsigned char> bytesOf(const DataStream& stream)
{
    const auto* data = static_cast<const unsigned char*>(stream.data());
    return std::vector<unsigned char>(data, data + stream.size());
}

TEST_F(EntityDescriptorTest, AnEmptyDescriptorWritesTwentyBytes)
{
    DataStream stream;
    EntityDescriptor().serialize(stream);
    EXPECT_EQ(bytesOf(stream), std::vector<unsigned char>(20, 0));
}

TEST_F(EntityDescriptorTest, WritesComponentsInSlotOrder)
{
    EntityDescriptor descriptor;
    descriptor.index = ut::uuid(1, 2);
    static_cast<Probe<7>*>(descriptor.addComponent(7))->value = 70;
    descriptor.addComponent(1);
    descriptor.addComponent(2);

    DataStream expected;
    expected << ut::uuid(1, 2) << int32_t(3);
    for (const auto& [type, value] : std::vector<std::pair<int32_t, int32_t>>{{1, 0}, {2, 0}, {7, 70}})
        expected << uint32_t(type) << type << value;

    DataStream stream;
    descriptor.serialize(stream);
    EXPECT_EQ(stream, expected);
}

TEST_F(EntityDescriptorTest, ReadingReplacesEverythingHeld)
{
    EntityDescriptor source;
    source.index = ut::uuid(3, 4);
    static_cast<Probe<201>*>(source.addComponent(201))->value = 5;
    DataStream stream;
    source.serialize(stream);

    EntityDescriptor target;
    target.addComponent(3);
    target.addComponent(201);
    target.deserialize(stream);
    EXPECT_EQ(target.index, ut::uuid(3, 4));
    ASSERT_EQ(target.getComponents().size(), 1u);
    EXPECT_EQ(target.getComponent<Probe<201>>()->value, 5);

    DataStream empty;
    empty << ut::uuid(9, 9) << int32_t(0);
    target.deserialize(empty);
    EXPECT_EQ(target.index, ut::uuid(9, 9));
    EXPECT_TRUE(target.getComponents().empty());
}

TEST_F(EntityDescriptorTest, ServerFormReadByTheClientKeepsTheSharedComponents)
{
    Entity entity;
    entity.setIndex(ut::uuid(11, 12));
    DataStream stream;
    {
        test::ServerLikeHooks server;
        for (const int type : {1, 2, 3, 10, 207, 20001})
            entity.addComponent(type);
        static_cast<Probe<3>*>(entity.findComponent(3))->value = 33;
        static_cast<Probe<207>*>(entity.findComponent(207))->value = 207;
        EntityDescriptor descriptor;
        entity.copyToDescriptor(descriptor);
        descriptor.serialize(stream);
    }

    test::ClientLikeHooks client;
    EntityDescriptor received;
    received.deserialize(stream);
    EXPECT_EQ(stream.getReadPosition(), static_cast<int>(stream.size()));
    EXPECT_EQ(received.index, ut::uuid(11, 12));

    std::vector<int> types;
    for (cp::BaseComponent* component : received.getComponents())
        types.push_back(component->getType());
    EXPECT_EQ(types, (std::vector<int>{1, 2, 3, 10, 207}));
    EXPECT_EQ(received.getComponent<Probe<3>>()->value, 33);
    EXPECT_EQ(received.getComponent<Probe<207>>()->value, 207);
    // Received descriptors get the program's own classes.
    EXPECT_NE(dynamic_cast<test::ClientControlUnit*>(received.findComponent(207)), nullptr);
    EXPECT_NE(dynamic_cast<test::ClientScripts*>(received.findComponent(10)), nullptr);
}

TEST_F(EntityDescriptorTest, AnotherProgramsNumberConsumesNothing)
{
    DataStream stream;
    stream << ut::uuid(1, 1) << int32_t(2) << uint32_t(20001) << uint32_t(3) << int32_t(3) << int32_t(30);
    test::ClientLikeHooks client;
    EntityDescriptor received;
    received.deserialize(stream);
    ASSERT_EQ(received.getComponents().size(), 1u);
    EXPECT_EQ(received.getComponent<Probe<3>>()->value, 30);
}

TEST_F(EntityDescriptorTest, AMalformedFormLeavesTheDescriptorUnchanged)
{
    auto component = [](DataStream& stream, int32_t type, int32_t value) {
        stream << uint32_t(type) << type << value;
    };
    const std::function<void(DataStream&)> forms[] = {
        [](DataStream& s) { s << ut::uuid(1, 1) << int32_t(-1); },
        [&](DataStream& s) { s << ut::uuid(1, 1) << int32_t(3); component(s, 2, 0); },
        [&](DataStream& s) { s << ut::uuid(1, 1) << int32_t(2); component(s, 2, 0); s << uint32_t(18) << int32_t(0); },
        [&](DataStream& s) { s << ut::uuid(1, 1) << int32_t(2); component(s, 2, 0); s << uint32_t(3) << int32_t(3); },
        [&](DataStream& s) { s << ut::uuid(1, 1) << int32_t(2); component(s, 201, 1); component(s, 201, 2); },
        [](DataStream& s) { s << int32_t(1); },
    };

    for (std::size_t i = 0; i < std::size(forms); ++i)
    {
        EntityDescriptor descriptor;
        descriptor.index = ut::uuid(5, 5);
        static_cast<Probe<3>*>(descriptor.addComponent(3))->value = 8;
        const int live = test::liveProbes();

        DataStream stream;
        forms[i](stream);
        EXPECT_ANY_THROW(descriptor.deserialize(stream)) << i;
        EXPECT_EQ(descriptor.index, ut::uuid(5, 5)) << i;
        ASSERT_EQ(descriptor.getComponents().size(), 1u) << i;
        EXPECT_EQ(descriptor.getComponent<Probe<3>>()->value, 8) << i;
        EXPECT_EQ(test::liveProbes(), live) << i;
    }
}

TEST_F(EntityDescriptorTest, AReceivedDescriptorRunsThePlainHooksInOrder)
{
    test::ClientLikeHooks client;
    EntityDescriptor descriptor;
    descriptor.addComponent(500);
    descriptor.addKindProgramComponents();
    descriptor.addProgramComponents();
    descriptor.completeProgramComponents();
    EXPECT_EQ(client.hookCalls, (std::vector<std::string>{"kind 0", "program", "complete"}));
    EXPECT_NE(descriptor.findComponent(10001), nullptr);
    EXPECT_EQ(descriptor.findComponent(10), nullptr);
}

} // namespace
