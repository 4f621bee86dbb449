#pragma once

#include "common/entity/basecomponent.h"
#include "common/util/math/matrix.h"

#include <cstdint>

namespace cp
{

// Keeps an entity (a turret on a craft) fixed relative to the parent that its
// ParentEntity names: whenever the parent's position changed, the entity's
// own position takes the parent's world matrix after the local matrix. An
// unmoved parent costs one comparison of its position's change counter.
class LocalPositioner : public BaseComponent
{
public:
    static constexpr int Type = 501;
    static constexpr int Slot = 70;
    static_assert(Slot == TypeToSlot(Type));

    explicit LocalPositioner(Entity* entity);

    // Places the entity if its parent moved since the last placement (or was
    // never followed). Without a parent in the scene nothing happens. Throws
    // std::runtime_error "Component <name> not found" when the entity has no
    // ParentEntity or Position, or the parent no Position. Takes the parent's
    // entity mutex while reading its position and the own entity's mutex
    // while placing; the caller holds neither.
    void updatePlacement();

    // The parent position's change counter at the last placement; meaningful
    // once hasPlaced().
    uint32_t getLastParentChange() const { return lastParentChange; }
    bool hasPlaced() const { return placed; }

    // 28 bytes: translation (3 floats), rotation quaternion x, y, z, w. Scale is lost.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // Column "local_position" (a matrix); the identity when missing or unreadable.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    void onSceneChanged(IScene* previousScene, IScene* currentScene) override;
    void update(float timeStep) override;
    LocalPositioner* clone() const override;
    bool updatesInWeakUpdate() const override { return true; }
    bool updatesInParallel() const override { return true; }

    // The entity's transform in its parent's frame. Written directly by whoever
    // makes the child; a change shows at the next placement, once the parent moves.
    Matrix localMatrix;

private:
    uint32_t lastParentChange = 0;
    // False until the first placement, so that any counter value places then.
    bool placed = false;
};

} // namespace cp
