#include "common/entity/energyevents.h"

#include "common/data/datastream.h"

#include <gtest/gtest.h>

#include <cstring>

using cp::detail::EnergyPayload;
using cp::detail::SetPriorityMessage;
using cp::detail::UpdateMessage;

TEST(EnergyEvents, UpdatePayloadIsKindThenEnergy)
{
    DataStream stream;
    UpdateMessage(12.5).serialize(stream);
    ASSERT_EQ(stream.size(), 9u);
    unsigned char expected[9] = {0};
    const double energy = 12.5;
    std::memcpy(expected + 1, &energy, 8);
    EXPECT_EQ(std::memcmp(stream.data(), expected, 9), 0);

    EnergyPayload payload = cp::detail::readEnergyPayload(stream);
    ASSERT_TRUE(std::holds_alternative<UpdateMessage>(payload));
    EXPECT_EQ(std::get<UpdateMessage>(payload).energy, 12.5);
    EXPECT_EQ(stream.remaining(), 0u);
}

TEST(EnergyEvents, PriorityPayloadIsKindTypeAndPriority)
{
    DataStream stream;
    SetPriorityMessage(301, -4).serialize(stream);
    ASSERT_EQ(stream.size(), 9u);
    const unsigned char expected[9] = {1, 0x2d, 0x01, 0, 0, 0xfc, 0xff, 0xff, 0xff};
    EXPECT_EQ(std::memcmp(stream.data(), expected, 9), 0);

    EnergyPayload payload = cp::detail::readEnergyPayload(stream);
    ASSERT_TRUE(std::holds_alternative<SetPriorityMessage>(payload));
    EXPECT_EQ(std::get<SetPriorityMessage>(payload).componentType, 301);
    EXPECT_EQ(std::get<SetPriorityMessage>(payload).priority, -4);

    SetPriorityMessage fresh;
    EXPECT_EQ(fresh.kind, 1);
    EXPECT_EQ(fresh.componentType, 300);
    EXPECT_EQ(fresh.priority, 0);
}

TEST(EnergyEvents, UnknownKindReadsNothing)
{
    DataStream stream;
    stream << uint8_t(2) << 1.0;
    EnergyPayload payload = cp::detail::readEnergyPayload(stream);
    EXPECT_TRUE(std::holds_alternative<std::monostate>(payload));
    EXPECT_EQ(stream.getReadPosition(), 0);
}

TEST(EnergyEvents, MalformedPayloadsThrowAndLeaveTheRecordUnchanged)
{
    DataStream truncated;
    truncated << uint8_t(0) << 1.0f;
    UpdateMessage update(3.0);
    EXPECT_THROW(update.deserialize(truncated), std::out_of_range);
    EXPECT_EQ(update.energy, 3.0);
    EXPECT_EQ(truncated.getReadPosition(), 0);

    DataStream empty;
    EXPECT_THROW(cp::detail::readEnergyPayload(empty), std::out_of_range);

    DataStream other;
    SetPriorityMessage(5, 6).serialize(other);
    EXPECT_THROW(update.deserialize(other), std::runtime_error);
    EXPECT_EQ(update.energy, 3.0);
}
