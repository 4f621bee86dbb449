#include "common/components/ai/aitypes.h"

#include "common/data/datastream.h"

#include <gtest/gtest.h>

#include <stdexcept>

TEST(SquadOrders, WritesTwentyEightBytesAndReadsThemBack)
{
    SquadOrders orders;
    orders.squadIndex = 3;
    orders.targetId = ut::uuid(0x0102030405060708ull, 0x1112131415161718ull);
    orders.orders = FighterOrders::Board;
    orders.error = SquadOrderError::NoPilots;
    DataStream stream;
    orders.serialize(stream);
    ASSERT_EQ(stream.size(), 28u);
    const auto* bytes = static_cast<const uint8_t*>(stream.data());
    EXPECT_EQ(bytes[0], 3);
    EXPECT_EQ(bytes[20], 5);
    EXPECT_EQ(bytes[24], 7);

    SquadOrders read;
    EXPECT_EQ(read.orders, FighterOrders::Return) << "a new record returns";
    read.deserialize(stream);
    EXPECT_EQ(read, orders);

    DataStream shortStream;
    shortStream << int32_t(9);
    SquadOrders untouched;
    EXPECT_THROW(untouched.deserialize(shortStream), std::out_of_range);
    EXPECT_EQ(untouched, SquadOrders());
}

TEST(AIStateType, HasTheDisplayTextsOfItsStates)
{
    EXPECT_EQ(toString(AIStateType::LinearFly), "Linear Fly");
    EXPECT_EQ(toString(AIStateType::RepairTarget), "RepairTarget");
    EXPECT_EQ(toString(AIStateType::None), "None");
    EXPECT_EQ(toString(AIStateType(7)), "");
}
