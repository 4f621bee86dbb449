#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/entity/receiverregistry.h"
#include "common/world/items/tradinggood.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

namespace cp
{

class Crew;

// The boarding fight of a craft: boarders that crew shuttles of another
// faction land in waves fight the craft's internal defence weapons and then
// its crew, round by round; the hull and the cargo suffer. All boarders dead:
// the boarding failed. The crew gone: the craft changes owner, the surviving
// boarders become its crew and the craft keeps lasting damage. It also
// decides who may board and how strongly an AI-owned craft defends itself.
// Runs the same on both sides; every step is an event for the clients.
class Boarding : public BaseComponent, public PlanChangeCallbackReceiver
{
public:
    static constexpr int Type = 228;
    static constexpr int Slot = 46;
    static_assert(Slot == TypeToSlot(Type));

    // Boarders by crew level.
    using Boarders = std::map<int32_t, int32_t>;

    enum EventKind : uint8_t
    {
        Full = 0,
        Landed = 1,
        Fight = 2,
        Defeated = 3,
        Successful = 4,
    };

    class CallbackReceiver
    {
    public:
        virtual ~CallbackReceiver() = default;
        virtual void onBoardersLand(Boarding& boarding, int32_t faction, bool newAttack) = 0;
        virtual void onBoardingFight(Boarding& boarding, int32_t faction) = 0;
        virtual void onBoardersDefeated(Boarding& boarding, int32_t faction) = 0;
        virtual void onBoardingSuccessful(Boarding& boarding, int32_t oldFaction, int32_t newFaction) = 0;
    };

    // Where the goods catalogue and the galaxy's balancing are reached:
    // the good of a name (none when the catalogue lacks it) and the richness
    // factor of a sector. Until the script runtime serves them the catalogue
    // knows no good and every sector's factor is 1.
    using GoodLookup = std::function<std::optional<TradingGood>(const std::string& name)>;
    using RichnessLookup = std::function<double(int x, int y)>;
    static void setGoodLookup(GoodLookup lookup);
    static void setRichnessLookup(RichnessLookup lookup);

    explicit Boarding(Entity* entity = nullptr);
    // Every value; receivers start empty.
    Boarding(const Boarding& other);
    Boarding* clone() const override { return new Boarding(*this); }

    // The lowest priority is told first.
    void registerCallbackReceiver(CallbackReceiver* receiver, int32_t priority = 0);

    // Whether the boarder's faction may board this craft now: never an
    // ownerless boarder, the owner's faction, alliance or group, or another
    // faction than the one already boarding.
    bool canBeBoardedBy(const Entity& boarder) const;
    // Announces a wave that lands with the next update; false (nothing
    // changes) when the boarder may not board. Called by another entity's
    // update holding this entity's mutex.
    bool addBoarders(const Entity& boarder, const Boarders& wave);

    void connect() override;
    void onSceneChanged(IScene* previous, IScene* current) override;
    void afterAddedToScene() override { refreshOwnerCache(); }
    void update(float timeStep) override;

    uint32_t getFightingUnits() const;
    float getBoarderPower(uint32_t n) const;
    float getBoarderHealth(uint32_t n) const;
    float getDefenderPower(uint32_t n) const;
    float getDefenderHealth(uint32_t n) const;
    // What the boarders fight now.
    void getCurrentDefenders(int32_t& profession, int32_t& count, bool& defenseWeapons) const;
    // How many level-1 boarders the defence is worth, at least 15.
    int32_t getRequiredBoarders() const;

    void setCanBeBoarded(bool value);
    // Reruns the AI defence.
    void setDefenseLevel(double value);
    // Ends the fight's state; the boarders stay.
    void clear();
    // Hands the craft to the faction (or destroys it when the faction may own
    // no further craft).
    void boardingSuccessful(int32_t newFaction);
    void boardingFailed(int32_t faction);

    bool getCanBeBoarded() const { return canBeBoarded; }
    double getDefenseLevel() const { return defenseLevel; }
    int32_t getBoardingFaction() const { return boardingFaction; }
    const Boarders& getBoarders() const { return boarders; }
    bool isFighting() const { return fighting; }
    int32_t getFoughtRounds() const { return foughtRounds; }
    int32_t getDefenseWeaponsCurrentAttack() const { return defenseWeaponsCurrentAttack; }
    int32_t getDiedAttackers() const { return diedAttackers; }
    int32_t getAIDefenseWeapons() const { return aiDefenseWeapons; }
    int32_t getAISecurityCrew() const { return aiSecurityCrew; }
    double getCraftValue() const { return craftValue; }
    float getUndealtDamageBoarders() const { return undealtDamageBoarders; }
    float getUndealtDamageDefenders() const { return undealtDamageDefenders; }

    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    // The craft's value follows the plan; then the AI defence.
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;
    void updateAIDefense();

    // The fight's values; reading checks the boarder count against the bytes
    // left and changes nothing on failure.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // A kind byte, the full form and the kind's payload; reading tells the
    // receivers of the kind.
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;
    // Columns in the row; boarders in the table "228_<entity>_BoardingCrew".
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

private:
    void refreshOwnerCache();
    void landBoarders(const Boarders& wave);
    void addAIDefense();
    void updateFight(float timeStep);
    int32_t applyDamageToBoarders(float damage, uint32_t n);
    void applyDamageToDefenders(float damage, uint32_t n);
    void applyBoardingDamage();
    void resetFight();
    void sendEvent(EventKind kind, int32_t first = 0, int32_t second = 0, bool flag = false);
    int32_t totalBoarders() const;

    ReceiverRegistry<CallbackReceiver, std::less<>> callbackReceivers;
    double valueFactor = 0.15;
    double minValueFactor = 0.01;
    double valueFactorHullScale = 10000.0;
    uint32_t minFightingUnits = 15;
    bool canBeBoarded = true;
    double defenseLevel = 1.0;
    int32_t aiDefenseWeapons = 0;
    int32_t aiSecurityCrew = 0;
    double craftValue = 0.0;
    int32_t boardingFaction = 0;
    Boarders boarders;
    float updateTimer = 0.0f;
    int32_t foughtRounds = 0;
    bool fighting = false;
    float undealtDamageBoarders = 0.0f;
    float undealtDamageDefenders = 0.0f;
    float cargoLossCarry = 0.0f;
    int32_t defenseWeaponsCurrentAttack = 0;
    int32_t diedAttackers = 0;
    bool crewDefenseAdded = false;
    int32_t ownerFaction = 0;
    int32_t ownerAlliance = 0;
    int32_t ownerGroup = 0;
    Boarders arrivingBoarders;
};

} // namespace cp
