#include "common/entity/planbasedworkpacket.h"

#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/blockplanbsptree.h"
#include "common/util/math/matrix.h"
#include "tests/common/entity/planfixtures.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using test::addBox;

// Test access to the prepared items.
class ProbePacket : public PlanBasedWorkPacket
{
public:
    using PlanBasedWorkPacket::PlanBasedWorkPacket;
    void run() override {}
};

std::set<int> elementsOf(const BspTree<int>& tree)
{
    std::set<int> elements;
    for (const auto& entry : tree.entries)
        elements.insert(entry.element);
    return elements;
}

// Four blocks: a hull root, a Titanium hull, a hologram and an armor block.
BlockPlan mixedPlan()
{
    BlockPlan plan;
    addBox(plan, 10, -1, glm::vec3(0.0f), glm::vec3(1.0f));
    addBox(plan, 11, 10, glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(2.0f, 1.0f, 1.0f), 1, 1);
    addBox(plan, 12, 10, glm::vec3(0.0f, 1.0f, 0.0f), glm::vec3(1.0f, 2.0f, 1.0f), 190);
    addBox(plan, 13, 11, glm::vec3(2.0f, 0.0f, 0.0f), glm::vec3(3.0f, 1.0f, 1.0f), 8, 1);
    return plan;
}

} // namespace

TEST(PlanBasedWorkPacket, PreparedPlanIsAPrivateCopyWithTheSameRoot)
{
    auto plan = std::make_unique<BlockPlan>(test::chain(false));
    plan->removeBlock(0); // block 1 becomes the root, and block 3 moves to the front
    ASSERT_NE(&plan->getItems().front(), plan->getRoot());
    ProbePacket packet(*plan);
    plan->addBlock(glm::vec3(9.0f), glm::vec3(1.0f), 1, -1, test::plainColor(), Material(0), Matrix(), 1);
    plan.reset();

    std::shared_ptr<BlockPlan> prepared = packet.preparePlan();
    ASSERT_EQ(prepared->numBlocks(), 3u);
    EXPECT_EQ(prepared->getRoot()->index, 1);
    test::expectValid(*prepared);

    EXPECT_TRUE(packet.preparePlan()->empty()) << "the first plan took the items";
    EXPECT_TRUE(ProbePacket(BlockPlan()).preparePlan()->empty());
}

TEST(PlanBasedWorkPacket, CancelFreesTheCopy)
{
    BlockPlan plan = mixedPlan();
    BuildBspTreeWorkPacket packet(plan, -1, -1);
    packet.cancel();
    EXPECT_TRUE(packet.isCancelled());
    std::vector<BlockPlanItem> taken;
    packet.getItems(taken);
    EXPECT_TRUE(taken.empty());
    packet.run();
    ASSERT_TRUE(packet.tree);
    EXPECT_TRUE(packet.tree->entries.empty());
    EXPECT_EQ(packet.tree->nodes.size(), 1u);
}

TEST(PlanBasedWorkPacket, BspTreePacketFiltersByTypeAndMaterial)
{
    struct Case
    {
        int type;
        int material;
        std::set<int> elements;
    };
    const Case cases[] = {
        {-1, -1, {10, 11, 12, 13}}, {1, -1, {10, 11}}, {-1, 1, {11, 13}}, {1, 1, {11}}, {5, -1, {}},
    };
    BlockPlan plan = mixedPlan();
    for (const Case& c : cases)
    {
        BuildBspTreeWorkPacket packet(plan, c.type, c.material);
        packet.run();
        ASSERT_TRUE(packet.tree);
        EXPECT_EQ(elementsOf(*packet.tree), c.elements) << c.type << " " << c.material;
    }
}
