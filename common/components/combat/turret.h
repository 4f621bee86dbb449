#pragma once

#include "common/components/combat/weapons.h"
#include "common/entity/basecomponent.h"
#include "common/entity/receiverregistry.h"
#include "common/util/math/matrix.h"
#include "common/util/math/shapedbox.h"

#include <cstdint>
#include <utility>

class TurretDesign;

namespace cp
{

class Position;
class TurretAI;

// Makes its entity a turret: a small entity mounted on one block of a parent
// craft, carrying the weapons. Keeps the turret's settings, turns the gun
// towards the aim point of its turret AI, builds the weapons frame from its
// two angles and the design of its base, and answers the weapons' questions
// about the world. The craft's turret list owns the turret's life, mans it and
// raises its destroyed and removed notifications. Updated where the scene
// updates components; only consumeEnergy (and hasEnergy) take a lock, the
// parent entity's mutex.
class Turret : public BaseComponent, public Weapons::IWeaponsHolder
{
public:
    static constexpr int Type = 500;
    static constexpr int Slot = 69;
    static_assert(Slot == TypeToSlot(Type));

    // Told when the turret is shot off or taken off by building.
    class DestroyedCallbackReceiver
    {
    public:
        virtual void onTurretDestroyed(Turret& turret) = 0;
        virtual void onTurretRemoved(Turret& turret) = 0;

    protected:
        ~DestroyedCallbackReceiver() = default;
    };

    explicit Turret(Entity* entity);
    // Every value but the receivers.
    Turret(const Turret& other);

    void registerDestroyedCallback(DestroyedCallbackReceiver* receiver, int32_t priority = 0)
    {
        destroyedReceivers.add(receiver, priority);
    }

    // Part (i32), size, turning speed (floats), group (i32), selected,
    // automatic, coaxial (bytes), used slots (i32), favourite and trash
    // (bytes): 25 bytes. Reading rebuilds the transforms at the next query.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // Pitch, yaw (floats), group (i32), selected (byte): 13 bytes.
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    // Columns "part" (-1), "size" (0.5), "turn_speed" (1), "group" (0),
    // "selected" (true), "automatic", "coaxial" (false), "used_slots" (1),
    // "favorite", "trash" (false); in brackets the value of a missing column.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    void connect() override;
    void initialize() override;
    // Hands itself to the weapons as their holder.
    void postInitialize() override;
    void onSceneChanged(IScene* previous, IScene* current) override;
    void update(float timeStep) override;
    Turret* clone() const override { return new Turret(*this); }
    bool updatesInParallel() const override { return true; }

    // The weapons' carrier. Without parent the turret shoots nothing, has no
    // energy and no velocity.
    bool canShoot() override;
    bool isLineOfFireFree(const Ray& ray) override;
    ut::uuid getShooter() override;
    ut::uuid getCollisionException() override;
    int32_t getFactionIndex() override;
    const Matrix& getWeaponsTransform() override;
    bool hasEnergy(double amount) override;
    void consumeEnergy(double amount) override;
    glm::dvec3 getVelocity() override;
    // The AI's target while it is in control, else the selection of the seat
    // that commands the turret's group (seat 0 for a group outside 0 to 9).
    ut::uuid getTarget() override;
    bool hasPilot() override;
    bool isManuallyControlled() override;
    float getDamageMultiplier() override;

    Weapons* getWeapons() const { return weapons; }
    // The parent craft, looked up through the entity's parent link; null without.
    Entity* getParent() const;
    bool hasParent() const { return getParent() != nullptr; }
    // The design of the turret's base on the parent; null without one or when empty.
    TurretDesign* getDesign() const;
    float getEffectiveSize() const;
    float getBoundingRadius() const;
    bool isReadyToFire() const { return fixed || aligned; }
    bool canRotate() const { return !fixed; }

    int32_t getPart() const { return part; }
    // Also recomputes whether the turret is fixed.
    void setPart(int32_t value);
    bool refreshFixed();
    int32_t getGroup() const { return group; }
    void setGroup(int32_t value) { group = value; }
    float getSize() const { return size; }
    void setSize(float value) { size = value; }
    float getTurningSpeed() const { return turnSpeed; }
    void setTurningSpeed(float value) { turnSpeed = value; }
    bool isAutomatic() const { return automatic; }
    void setAutomatic(bool value) { automatic = value; }
    bool isCoaxial() const { return coaxial; }
    void setCoaxial(bool value) { coaxial = value; }
    int32_t getUsedSlots() const { return usedSlots; }
    void setUsedSlots(int32_t value) { usedSlots = value; }
    bool isFixed() const { return fixed; }
    bool isAligned() const { return aligned; }
    bool isManned() const { return manned; }
    void setManned(bool value) { manned = value; }
    bool isSelected() const { return selected; }
    void setSelected(bool value) { selected = value; }
    bool isFavorite() const { return favorite; }
    void setFavorite(bool value) { favorite = value; }
    bool isTrash() const { return trash; }
    void setTrash(bool value) { trash = value; }
    float getPitch() const { return pitch; }
    float getYaw() const { return yaw; }
    // Stored as given, without clamping; the transforms follow at the next query.
    void setOrientation(float newPitch, float newYaw, bool isAligned);
    // The weapons frame must be rebuilt from the angles at the next query.
    void setAnglesChanged() { anglesChanged = true; }

    const Matrix& getPitchTransform();
    const Matrix& getYawTransform();
    const Matrix& getBarrelOffset();

    // The cube the turret takes in its own frame, with its local matrix; and
    // the same cube in the parent's plan space. Both throw the missing
    // component error without LocalPositioner.
    std::pair<ShapedBox, Matrix> getPlacementVolume() const;
    ShapedBox getBoxInParent() const;

    void notifyDestroyed();
    void notifyRemoved();

private:
    bool computeFixed(const Entity* parent) const;
    void turnTowardsTarget(float timeStep);
    void alignCoaxial();
    // The pitch, yaw and local transforms for the angles.
    void buildTransforms(float pitchAngle, float yawAngle, Matrix& pitchOut, Matrix& yawOut, Matrix& localOut) const;
    void refreshTransforms();
    void updateEntityPlacement();

    ReceiverRegistry<DestroyedCallbackReceiver> destroyedReceivers;
    TurretAI* turretAI = nullptr;
    Position* position = nullptr;
    Weapons* weapons = nullptr;
    int32_t part = 0;
    int32_t group = 0;
    float size = 0.0f;
    float turnSpeed = 1.0f;
    bool automatic = false;
    bool coaxial = false;
    int32_t usedSlots = 1;
    bool fixed = false;
    bool aligned = false;
    bool anglesChanged = true;
    bool positionChanged = true;
    Matrix pitchTransform;
    Matrix yawTransform;
    Matrix barrelOffset;
    Matrix localTransform;
    Matrix weaponsTransform;
    float pitch = 0.0f;
    float yaw = 0.0f;
    bool manned = false;
    bool selected = true;
    bool favorite = false;
    bool trash = false;
};

} // namespace cp
