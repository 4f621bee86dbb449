#pragma once

#include <string>

class BlockPlanItem;
class CartesianDirection;
class Entity;
class Matrix;

namespace gut
{

// Whether a turret of that size may stand on the carrier block of the craft
// at the transform (plan space; its up column is the face normal, face its
// direction): 0 allowed, 1 a forbidden carrier (an engine's -Z face, a
// thruster, a hangar's opening), 5 a holographic carrier. A failing rule
// writes its translated text into message. The turret is not compared with
// the craft's other turrets when skipTurretTest is set.
int checkTurretPlacement(const Entity& craft, const Matrix& transform, float size, const CartesianDirection& face,
                         const BlockPlanItem& carrier, std::string& message, bool skipTurretTest);

// Whether the straight line from the shooter to the target is free: no third
// entity with an owner stands in between that is neither the shooter's
// parent, nor an enemy of the shooter's faction, nor (for an AI-owned
// shooter) AI-owned itself. Large entities (a bounding radius of at least
// three times the shooter's) with a block tree block only where a block
// lies on the line, others by their bounding box. Throws the
// missing-component error when shooter or target has no Position.
bool isLineOfFireFree(const Entity& shooter, const Entity& target);

} // namespace gut
