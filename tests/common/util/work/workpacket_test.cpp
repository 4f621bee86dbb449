#include "common/util/work/workpacket.h"

#include "common/util/hash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{

// Counts its hook calls.
class CountingPacket : public ut::WorkPacket
{
public:
    void run() override { ++runs; }
    void onFinished() override { ++finishedHooks; }
    int runs = 0;
    int finishedHooks = 0;
};

std::vector<std::shared_ptr<CountingPacket>> groupOf(int size, const std::shared_ptr<ut::WorkPacket>& successor)
{
    auto counter = std::make_shared<std::atomic<int>>(size);
    std::vector<std::shared_ptr<CountingPacket>> group;
    for (int i = 0; i < size; ++i)
    {
        auto member = std::make_shared<CountingPacket>();
        member->completionCounter = counter;
        member->successors = {successor};
        group.push_back(member);
    }
    return group;
}

} // namespace

TEST(WorkPacket, MakersNameAndHashThePacket)
{
    auto anonymous = ut::make_work(std::function<void()>());
    EXPECT_NO_THROW(anonymous->run());
    EXPECT_EQ(anonymous->name, "");
    EXPECT_EQ(anonymous->nameHash, 0);

    int calls = 0;
    auto named = ut::make_work("Update Sector", [&] { ++calls; });
    named->run();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(named->name, "Update Sector");
    const std::string text = "Update Sector";
    EXPECT_EQ(named->nameHash, static_cast<int32_t>(ut::cityHash32(text.data(), text.size())));
    EXPECT_FALSE(named->isPoisonPill());
    EXPECT_EQ(named->getPriority(), 0.0);
}

TEST(WorkPacket, SelfCallWorkSeesItsOwnPacket)
{
    std::string seenName;
    bool seenCancelled = false;
    auto work = ut::make_self_call_work("Self", [&](ut::SelfCallLambdaWorkPacket& self) {
        seenName = self.name;
        seenCancelled = self.isCancelled();
    });
    work->cancel();
    work->run();
    EXPECT_EQ(seenName, "Self");
    EXPECT_TRUE(seenCancelled);
    EXPECT_NO_THROW(ut::make_self_call_work({})->run());
}

TEST(WorkPacket, PoisonPillRanksBehindEverything)
{
    ut::PoisonPill pill;
    EXPECT_TRUE(pill.isPoisonPill());
    EXPECT_TRUE(std::isinf(pill.getPriority()));
    EXPECT_LT(pill.getPriority(), -1e300);
}

TEST(WorkPacketCompletion, OnlyTheLastMemberOfAGroupQueuesTheSuccessor)
{
    auto successor = ut::make_work([] {});
    for (const std::vector<int>& order : {std::vector<int>{0, 1, 2}, {2, 0, 1}, {1, 2, 0}})
    {
        auto group = groupOf(3, successor);
        std::vector<bool> queues;
        for (int i : order)
            queues.push_back(group[i]->completeRun());
        EXPECT_EQ(queues, (std::vector<bool>{false, false, true}));
        for (const auto& member : group)
        {
            EXPECT_TRUE(member->isFinished());
            EXPECT_EQ(member->finishedHooks, 1);
        }
    }
    auto alone = std::make_shared<CountingPacket>();
    EXPECT_TRUE(alone->completeRun());
}

TEST(WorkPacketCompletion, ACancelledRunFinishesWithoutHookOrSuccessors)
{
    auto successor = ut::make_work([] {});
    auto group = groupOf(2, successor);
    group[1]->completeRun();
    group[0]->cancel();
    // The last member, but cancelled during its run.
    EXPECT_FALSE(group[0]->completeRun());
    EXPECT_TRUE(group[0]->isFinished());
    EXPECT_EQ(group[0]->finishedHooks, 0);
    EXPECT_EQ(group[0]->completionCounter->load(), 0);

    // Cancelling after completion only sets the flag.
    group[1]->cancel();
    EXPECT_TRUE(group[1]->isCancelled());
    EXPECT_EQ(group[1]->finishedHooks, 1);
}
