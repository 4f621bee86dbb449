#include "common/entity/shieldshapeworkpacket.h"

#include <gtest/gtest.h>

#include <glm/geometric.hpp>

#include <memory>
#include <set>
#include <vector>

namespace
{

using cp::ShieldShapeWorkPacket;
using Tree = BspTree<int>;

Box boxOf(float low, float high)
{
    return Box::fromCorners(glm::vec3(low), glm::vec3(high));
}

// Appends a node with the region and entry list; children are set afterwards.
int addNode(Tree& tree, const Box& region, std::vector<int32_t> entries)
{
    Tree::Node node;
    node.tree = &tree;
    node.region = ShapedBox(region);
    if (!entries.empty())
        node.indices = std::make_shared<std::vector<int32_t>>(std::move(entries));
    tree.nodes.push_back(node);
    return int(tree.nodes.size() - 1);
}

void expectSphereEncloses(const ShieldShapeWorkPacket& packet)
{
    EXPECT_EQ(packet.sphere.center, packet.bounds.center());
    EXPECT_FLOAT_EQ(packet.sphere.radius, glm::length(packet.bounds.size()) * 0.5f);
}

TEST(ShieldShapeWorkPacket, WithoutUsableTreeIsOneBoxAroundThePlan)
{
    const ShapedBox plan(Box::fromCorners(glm::vec3(-2, 0, 1), glm::vec3(3, 4, 5)), BlockShape::Edge);
    auto emptyLeaves = std::make_shared<Tree>();
    int a = addNode(*emptyLeaves, boxOf(0, 1), {});
    int b = addNode(*emptyLeaves, boxOf(1, 2), {});
    emptyLeaves->nodes[0].child0 = a;
    emptyLeaves->nodes[0].child1 = b;

    for (const auto& source : {std::shared_ptr<Tree>(), emptyLeaves})
    {
        ShieldShapeWorkPacket packet(plan, source);
        EXPECT_EQ(packet.name, "Shield Shape");
        EXPECT_EQ(packet.tree, nullptr);
        packet.run();
        ASSERT_EQ(packet.boxes.size(), 1u);
        const ShapedBox& box = packet.boxes[0];
        EXPECT_EQ(box.lower, glm::vec3(-3, -1, 0));
        EXPECT_EQ(box.upper, glm::vec3(4, 5, 6));
        EXPECT_EQ(box.kind, BlockShape::Edge);
        EXPECT_EQ(packet.bounds.lower, box.lower);
        EXPECT_EQ(packet.bounds.upper, box.upper);
        EXPECT_EQ(packet.bounds.kind, BlockShape::Default);
        expectSphereEncloses(packet);
        ASSERT_NE(packet.tree, nullptr);
        EXPECT_TRUE(packet.tree->overlapping);
        ASSERT_EQ(packet.tree->entries.size(), 1u);
        std::set<int> hits;
        packet.tree->queryBox(boxOf(0, 0.5f), hits);
        EXPECT_EQ(hits, std::set<int>{0});
    }
}

TEST(ShieldShapeWorkPacket, OneBoxForEachNodeDirectlyAboveANonEmptyLeaf)
{
    auto source = std::make_shared<Tree>();
    source->nodes[0].region = ShapedBox(boxOf(0, 16));
    const int both = addNode(*source, boxOf(0, 4), {});
    const int second = addNode(*source, boxOf(10, 16), {});
    source->nodes[0].child0 = both;
    source->nodes[0].child1 = second;
    // Both children of the first node qualify; it still gives one box.
    source->nodes[both].child0 = addNode(*source, boxOf(0, 2), {0});
    source->nodes[both].child1 = addNode(*source, boxOf(2, 4), {1});
    // Only the second child of the other one does.
    source->nodes[second].child0 = addNode(*source, boxOf(10, 12), {});
    source->nodes[second].child1 = addNode(*source, boxOf(12, 16), {2});

    ShieldShapeWorkPacket packet(ShapedBox(boxOf(0, 16)), source);
    packet.run();
    ASSERT_EQ(packet.boxes.size(), 2u);
    EXPECT_EQ(packet.boxes[0].lower, glm::vec3(-1));
    EXPECT_EQ(packet.boxes[0].upper, glm::vec3(5));
    EXPECT_EQ(packet.boxes[1].lower, glm::vec3(9));
    EXPECT_EQ(packet.boxes[1].upper, glm::vec3(17));
    EXPECT_EQ(packet.bounds.lower, glm::vec3(-1));
    EXPECT_EQ(packet.bounds.upper, glm::vec3(17));
    expectSphereEncloses(packet);

    ASSERT_EQ(packet.tree->entries.size(), 2u);
    std::set<int> hits;
    packet.tree->queryBox(boxOf(15, 15.5f), hits);
    EXPECT_EQ(hits, std::set<int>{1});
    hits.clear();
    packet.tree->queryBox(boxOf(6, 8), hits);
    EXPECT_TRUE(hits.empty());
}

} // namespace
