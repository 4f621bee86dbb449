#pragma once

#include "common/components/systems/energyconsumer.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/entity/receiverregistry.h"
#include "common/entity/statsbonuses.h"

#include <cstdint>
#include <string>

class Coordinates;
class IFaction;

namespace cp
{

// A craft's hyperspace drive: how far the craft can jump (in sectors), how
// long the drive recharges after a jump and what the recharge costs, all from
// the plan's hyperspace cores, its mass and the stat bonuses; and whether it
// may pass the galaxy's rifts. The recharge runs down every frame at a rate
// set by the energy supply: a jammed drive does not recharge, a distorted one
// (the craft is attacked by AI crafts) at a quarter, one in clear space three
// times as fast. The drive never moves the craft itself: performJump hands
// the jump to the program (ProgramHooks::hyperspaceJump). No lock: used on
// the thread that owns the entity's scene.
class HyperspaceEngine : public EnergyConsumer,
                         public PlanChangeCallbackReceiver,
                         public StatsBonuses::ChangeReceiver
{
public:
    static constexpr int Type = 305;
    static constexpr int Slot = 54;
    static_assert(Slot == TypeToSlot(Type));

    enum class JumpResult : int32_t
    {
        None = 0, // the jump is possible
        TransitCooldown = 1,
        OutOfReach = 2,
        WrongDirection = 3,
        Blocked = 4,
    };

    // Told of jumps and of every recomputation of the drive's figures. Not owned.
    class CallbackReceiver
    {
    public:
        // The craft is about to leave for the target sector.
        virtual void onHyperspaceJump(HyperspaceEngine& engine, const Coordinates& target) = 0;
        // Reach, recharge time or recharge energy were recomputed.
        virtual void onHyperspacePropertiesChanged(HyperspaceEngine& engine) = 0;

    protected:
        ~CallbackReceiver() = default;
    };

    explicit HyperspaceEngine(Entity* entity);
    // The consumer's priority, switch and energy factor and every field; no receivers.
    HyperspaceEngine(const HyperspaceEngine& other);

    // Receivers are not owned; an equal pair is stored once.
    void registerCallbackReceiver(CallbackReceiver* receiver, int32_t order = 0);
    using EnergyConsumer::registerCallbackReceiver;

    // The consumer's five bytes, then cooldownBase, cooldown, blockedTime,
    // distortedTime (floats) and clearSpace: 22 bytes, also the update form.
    // A stream that holds a time that is not finite is refused with
    // std::runtime_error before anything is taken over; a short stream throws
    // std::out_of_range, likewise before anything is taken over.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    // The consumer's columns and "cooldown", "blockCooldown", "distorted_time";
    // a missing or non-finite value reads 0.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    // Throws std::runtime_error "Component Plan not found" without a plan.
    void connect() override;
    // Enters the drive in the new scene's per-frame update.
    void onSceneChanged(IScene* previous, IScene* current) override;
    // Seconds since the last frame.
    void update(float timeStep) override;
    HyperspaceEngine* clone() const override;
    bool updatesInWeakUpdate() const override;

    // Watts: the cores' drain, plus the recharge while one runs.
    double getRequiredEnergy() const override;
    std::string getDisplayName() const override;
    std::string getIconPath() const override;
    int getDefaultPriority() const override;

    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;
    void onStatsBonusesChanged(StatsBonuses& bonuses) override;

    // Recharge seconds per second: 0 while jammed, else the energy factor,
    // at a quarter while distorted, three times in clear space.
    float getRechargeRate() const;
    // Whole seconds until charged; infinite or not a number at rate 0.
    float getTimeUntilCharged() const;

    // Whether a jump from the craft's sector to the target may start now; the
    // craft must be in a scene (std::runtime_error otherwise) and have a position.
    JumpResult checkJump(const Coordinates& target) const;
    // checkJump, and performJump when it answers None.
    JumpResult tryJump(const Coordinates& target);
    // Starts the recharge for a jump to the target, then hands the jump on.
    void performJump(const Coordinates& target);
    // The program's jump (ProgramHooks::hyperspaceJump).
    void jump(const Coordinates& target);
    // Reach and rift test of a route; on false the message holds the
    // translated reason.
    bool canJumpTo(const Coordinates& from, const Coordinates& to, std::string& message) const;

    // Jams the drive for that many seconds.
    void block(float seconds);
    // Slows the recharge to a quarter for that many seconds.
    void distort(float seconds);
    // Clamped to 0 .. cooldownBase; a value that is not a number is ignored.
    void setCooldown(float seconds);

    // Whether the craft's sector counts as clear space for it; false without scene.
    bool isInClearSpace() const;
    // Stores the clear-space test; answers it.
    bool updateClearSpace();

    // The reach and the recharge time of a jump over the full reach from the
    // present plan, with or without the bonuses; 0 without plan.
    float computeReach(bool withBonuses) const;
    float computeCooldownBase(bool withBonuses) const;

    // Tells every receiver of the jump to the target.
    void notifyJump(const Coordinates& target);

    // Whether two factions count as friends for the clear-space test.
    static bool isFriendly(int indexA, const IFaction* a, int indexB, const IFaction* b);

    double getRechargeEnergy() const { return rechargeEnergy; }
    double getPlanEnergy() const { return planEnergy; }
    float getCooldown() const { return cooldown; }
    float getCooldownBase() const { return cooldownBase; }
    float getReach() const { return reach; }
    bool getClearSpace() const { return clearSpace; }
    float getBlockedTime() const { return blockedTime; }
    float getDistortedTime() const { return distortedTime; }
    bool isBlocked() const { return blockedTime > 0.0f; }
    bool getCanPassRifts() const { return canPassRifts; }

private:
    void updateStats();

    ReceiverRegistry<CallbackReceiver> receivers;
    double rechargeEnergy = 0.0;
    double planEnergy = 0.0;
    float cooldown = 0.0f;
    float cooldownBase = 20.0f;
    float reach = 0.0f;
    bool clearSpace = false;
    float blockedTime = 0.0f;
    float distortedTime = 0.0f;
    bool canPassRifts = false;
    float syncTimer = 0.0f;
};

} // namespace cp
