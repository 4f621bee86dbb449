#pragma once

#include "common/entity/plan/blockplan.h"

#include <glm/vec3.hpp>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test
{

// Colour of the blocks the builders add.
Color plainColor();

// Adds a block of the given type with explicit index below parentIndex,
// spanning lower to upper, in Iron and plainColor().
BlockPlanItem& addBox(BlockPlan& plan, int index, int parentIndex, const glm::vec3& lower, const glm::vec3& upper,
                      int blockType = 1, int material = 0);

// Root 0 at the origin with child 1 on +x and grandchild 2 on +y of it, unit hulls.
BlockPlan threeItemTree();

// Root 0 with the chain A 1, B 2, C 3 along +x, unit hulls; cTouchesA bends C
// down next to A (C still hangs below B).
BlockPlan chain(bool cTouchesA);

// A unit hull root with a unit block of the given type beside it on +x.
BlockPlan hullAndBlock(int blockType);

// The message of what the action throws, empty when it throws nothing.
std::string failureOf(const std::function<void()>& action);

// Checks every structural invariant of the plan: one root reaching every item,
// links both ways, unique indices, exact maps, bounds and sphere, counter and
// the cached statistics. Reports through gtest with the context text.
void expectValid(const BlockPlan& plan, const char* context = "");

// The items' indices in storage order.
std::vector<int> indicesOf(const BlockPlan& plan);

// The parent's index of the item with that index, -1 for the root.
int parentOf(const BlockPlan& plan, int index);

} // namespace test
