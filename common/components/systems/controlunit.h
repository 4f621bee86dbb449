#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/receiverregistry.h"
#include "common/util/uuid.h"

#include <glm/vec3.hpp>

#include <bitset>
#include <cstdint>
#include <vector>

namespace cp
{

// The component through which a craft is steered and its weapons are fired,
// whoever does it: players, AI and scripts. It holds the craft's seats (each
// with its player's held control actions, aim, selection and the weapon
// groups and fighter squads commanded from it) and the craft-wide steering
// values. It moves nothing itself; the movers read seat 0 each frame.
//
// No lock: used by the thread that updates the entity's sector, and by
// message handlers and scripts while that sector is not updating.
class ControlUnit : public BaseComponent
{
public:
    static constexpr int Type = 207;
    static constexpr int Slot = 24;
    static_assert(Slot == TypeToSlot(Type));

    static constexpr int MaxSeats = 6;
    // Weapon (turret) groups and fighter squads, each numbered 0 to 9.
    static constexpr int NumGroups = 10;
    using Groups = std::bitset<NumGroups>;

    // Control action bits of a seat. Bit 7 (128) is left to scripts.
    enum ActionBit : uint32_t
    {
        PitchUp = 1,
        PitchDown = 2,
        YawRight = 4,
        YawLeft = 8,
        RollNegative = 16,
        RollPositive = 32,
        Fire = 64,
        Boost = 256,
        StrafeRight = 512,
        StrafeLeft = 1024,
        StrafeUp = 2048,
        StrafeDown = 4096,
        FireTorpedoes = 8192,
        Drift = 16384,
    };
    static constexpr uint32_t TurningBits = 0x3f;
    static constexpr uint32_t StrafingBits = 0x1e00;

    // One seat; seat 0 is the pilot's.
    struct Seat
    {
        // Index of the player who holds the seat; 0 while free.
        int32_t player = 0;
        bool maySteer = false;
        Groups weaponGroups;
        Groups squads;
        uint32_t controlActions = 0;
        // World position aimed at from this seat.
        glm::vec3 aimedPosition{0.0f, 0.0f, 0.0f};
        ut::uuid selectedObject;
    };

    // Told synchronously when players take and leave seats. Not owned.
    class CallbackReceiver
    {
    public:
        // firstAboard: no seat was occupied before (for a seat entered through
        // a received stream form: see deserialize).
        virtual void onSeatEntered(ControlUnit* unit, int seat, int player, bool firstAboard) = 0;
        // stillOccupied: some seat still holds a player afterwards.
        virtual void onSeatLeft(ControlUnit* unit, int seat, int player, bool stillOccupied) = 0;

    protected:
        ~CallbackReceiver() = default;
    };

    // One free pilot seat (see resetSeats).
    explicit ControlUnit(Entity* entity);
    // Copies every field and the seats; no receivers.
    ControlUnit(const ControlUnit& other);

    BaseComponent* clone() const override;
    // Registers for the per-frame update.
    void onSceneChanged(IScene* previous, IScene* current) override;
    // Marks the changes for synchronisation (at most every 0.15 s; throws the
    // missing-component error without Position), drops selections of entities
    // that left the scene and wakes the entity while it is steered.
    void update(float timeStep) override;
    bool updatesInWeakUpdate() const override { return true; }
    bool updatesInParallel() const override { return true; }

    void registerCallback(CallbackReceiver* receiver, int32_t priority = 0) { receivers.add(receiver, priority); }

    // Seat management. Out-of-range seats, groups and squads are ignored.
    // Players entering and leaving are told to the receivers; every change
    // of the seats is sent as the full state (sendFullState).
    // Puts the player into seat 0 when free, else the lowest free seat; false
    // for player 0, a player already seated or no free seat.
    bool enterSeat(int player);
    void leaveSeat(int player);
    // Appends a default seat while there are fewer than MaxSeats.
    void addSeat();
    // Removes a free seat other than seat 0; its groups and squads go to seat 0.
    void removeSeat(int seat);
    // Moves the group (squad) to the seat, taking it from every other seat.
    void addSeatWeaponGroup(int seat, int group);
    void addSeatSquad(int seat, int squad);
    // One free pilot seat that may steer and commands every group and squad.
    void resetSeats();

    // Steering and firing input; each marks the unit changed when a value differs.
    void setControlActions(uint32_t actions, int seat);
    void setKeyDownMask(uint32_t mask, int seat);
    void setKeyUpMask(uint32_t mask, int seat);
    void setAimedPosition(const glm::vec3& position, int seat);
    // Stores nil unless the scene (when there is one) holds an entity of the id.
    void setSelectedObject(const ut::uuid& id, int seat);
    // Fraction of the engine's maximum velocity; negative asks to brake or reverse.
    void setDesiredVelocity(float velocity);
    // Factors of the turning speed: x yaw, y pitch, z roll.
    void setTurningSpeedFactor(const glm::vec3& factor);
    // Clears the pilot seat's actions.
    void stopSteering();
    // Clears the pilot seat's actions and the desired velocity and sends the
    // craft to where it is now (which throws without a position component).
    void stop();

    // Automatic steering, called once a frame by every automatic pilot. Both
    // store the location and only add bits to seat 0's actions, so callers
    // clear old bits first. Both throw the missing-component error without
    // Position (driftToLocation only when the craft has thrusters and an
    // engine).
    // Turns towards the world location and flies at it: turning bits by the
    // side the location lies on (unless the rotator could not stop the turn
    // in time), a desired velocity from which braking ends at arrivalSpeed
    // once the craft faces it, and yaw and pitch slowed near the target.
    void flyToLocation(const glm::vec3& location, float arrivalSpeed);
    // Moves towards the world location on the strafing thrusters and the
    // engine without turning; without thrusters or engine it only stores it.
    void driftToLocation(const glm::vec3& location);

    // Whether the turn about the local unit axis must go on to face the local
    // direction: false once stopping the present turn at the acceleration
    // (radians per second squared) takes longer than reaching the direction.
    // Throws the missing-component error without Position or Velocity.
    bool rotatingNecessary(float acceleration, const glm::vec3& axis, const glm::vec3& look,
                           const glm::vec3& direction) const;
    // Whether seat 0's input works against the craft's present motion
    // (braking or strafing against it); false at rest. Throws as above.
    bool isBraking() const;
    // Switches on the flight assist, gyros and thrusters that the entity has
    // and that are off, before an automatic pilot steers.
    void enableSteeringSystems();

    // Queries. Seat indices out of range give 0, zero vectors or nil.
    // The seat's actions; 0 for a free seat while some other seat holds a player.
    uint32_t getControlActions(int seat) const;
    std::vector<int32_t> getAllControlActions() const;
    // The input of the first occupied seat that commands the group, else of
    // seat 0 (0 and zero for a group outside 0 to 9).
    uint32_t getControlActionsByWeaponGroup(int group) const;
    glm::vec3 getAimedPositionBySeat(int seat) const;
    glm::vec3 getAimedPositionByWeaponGroup(int group) const;
    // The occupied seats' aims (selections) in seat order, or seat 0's alone
    // while no seat is occupied.
    std::vector<glm::vec3> getAimedPositions() const;
    std::vector<ut::uuid> getSelectedObjectIds() const;
    virtual ut::uuid getSelectedObjectId(int seat) const;
    // The selected entity of the unit's scene, or null.
    Entity* getSelectedObject(int seat) const;
    // The first occupied seat that commands the group, else 0. A group outside
    // 0 to 9 throws std::out_of_range while a player is aboard.
    int getSeatByWeaponGroup(int group) const;
    // For the per-frame paths: as getSeatByWeaponGroup, but a group outside 0
    // to 9 is no group and gives seat 0; never throws.
    int getSeatByWeaponGroupOrPilot(int group) const;
    // Whether the group's bit of activeWeaponGroups is set; false for a group
    // outside 0 to 9.
    bool isWeaponGroupActive(int group) const;
    // For player 0: whether some seat is free.
    bool isPlayerAPilot(int player) const;
    bool maySteer(int player) const;
    // The pilot commands every group (squad) while some seat is free.
    bool mayControlWeaponGroup(int player, int group) const;
    // Squad -1 (no squad) is always allowed.
    bool mayControlSquad(int player, int squad) const;
    bool isFiring(int seat) const;
    bool isFiringTorpedoes(int seat) const;
    // Seat 0's turning, strafing, boost and drift bits.
    bool isRotating() const;
    bool isStrafing() const;
    bool isBoosting() const;
    bool isDrifting() const;
    bool hasPlayers() const;
    int getFreeSeatCount() const;
    int getOccupiedSeatCount() const;

    // The turning factor for an angle given by its cosine and sine: 1 for a
    // target behind, else five times the sine, kept between 0.01 and 1.
    virtual float getRotationFactor(float dot, float sine) const;
    virtual const glm::vec3& getTurningSpeedFactor() const { return turningSpeedFactor; }

    const std::vector<Seat>& getSeats() const { return seats; }
    // A value that the other program must see changed since the last mark.
    bool isChanged() const { return changed; }

    // The whole unit. Reading replaces it and tells the receivers of every
    // player who left or took a seat; a stream with fewer than 1 or more than
    // MaxSeats seats, or a player on two seats, throws std::runtime_error and
    // changes nothing, as does a stream that ends early (std::out_of_range).
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // Byte 1, then the stream form.
    void serializeFullState(IOutDataStream& out) const;
    // The full state as a component event to the sector's players (server).
    void sendFullState();
    // Byte 0, then the steering values and the per-seat input.
    void writeUpdate(IOutDataStream& out) const override;
    // A partial update (byte 0) or a full state (byte 1, passed on with
    // sendFullState); a malformed update throws and changes nothing.
    void readUpdate(IInDataStream& in) override;
    // The input of the player's own seats (and, for the pilot, of the free
    // seats, the steering values and the seat layout); the rest is read and
    // dropped. Non-finite values and player 0 throw std::runtime_error and
    // change nothing.
    void readClientUpdate(IInDataStream& in, int playerIndex) override;
    // The seat layout and selections; players and input are not saved.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    // The world position the craft was last sent to.
    glm::vec3 flownToLocation{0.0f, 0.0f, 0.0f};
    float desiredVelocity = 0.0f;
    // Weapon groups switched on.
    Groups activeWeaponGroups;

private:
    struct State;
    struct PartialUpdate;

    const Seat* findSeat(int seat) const;
    Seat* findSeat(int seat);
    bool commandsGroup(const Groups Seat::*groups, int player, int group) const;
    void moveGroup(Groups Seat::*groups, int seat, int group);
    // The seat that takes a group's input: see getControlActionsByWeaponGroup.
    const Seat& seatOfWeaponGroup(int group) const;
    void updateOccupied();
    // Takes over a read state and tells the receivers of the seat changes.
    void applyState(State&& state);
    void applyPartialUpdate(const PartialUpdate& update);
    void applyClientFullState(State&& state, int player);
    void applyClientPartialUpdate(const PartialUpdate& update, int player);

    glm::vec3 turningSpeedFactor{1.0f, 1.0f, 1.0f};
    std::vector<Seat> seats;
    bool changed = false;
    float syncTimer = 0.0f;
    bool occupied = false;
    ReceiverRegistry<CallbackReceiver> receivers;
};

} // namespace cp
