#pragma once

#include "common/components/crew/crewprofession.h"
#include "common/components/systems/lifesupport.h"
#include "common/entity/basecomponent.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/entity/receiverregistry.h"

#include <cstdint>
#include <map>
#include <utility>

class BlockStatistics;

namespace cp
{

// The crew of a craft: how many members it has of each kind (profession,
// trained or not, level), with running totals and the workforce per
// profession, the capacity of its crew quarters and a morale factor built
// from morale penalties. Tells its receivers of every change of members.
// Also works without entity (crews of templates and requirements).
class Crew : public BaseComponent, public PlanChangeCallbackReceiver, public LifeSupport::CrewMembers
{
public:
    static constexpr int Type = 202;
    static constexpr int Slot = 19;
    static_assert(Slot == TypeToSlot(Type));

    // One kind of crew member, normalised on construction: crewmen are
    // untrained of level 1, professions that cannot be assigned are always
    // specialists, untrained members have level 1, levels lie in 1..3.
    struct CrewMan
    {
        explicit CrewMan(CrewProfession profession, bool specialist = false, int32_t level = 1);

        // 1 untrained; a specialist 1 + (level - 1) / 2, + 0.5 when the
        // profession is assignable; pilots, security, boarders, captains 1.
        float getWorkforcePerUnit() const;

        // By profession, then level, then untrained before trained.
        bool operator<(const CrewMan& other) const;
        bool operator==(const CrewMan& other) const = default;

        CrewProfession profession;
        bool specialist = false;
        int32_t level = 1;
    };

    // The morale problems; each may carry a penalty.
    enum CrewProblem : int32_t
    {
        Overpopulated = 0,
        Underpaid = 1,
        NotEnoughSergeants = 2,
        NotEnoughLieutenants = 3,
        NotEnoughCommanders = 4,
        NotEnoughGenerals = 5,
    };

    // Told of every change of the members, in the changing thread.
    class ChangedCallbackReceiver
    {
    public:
        virtual ~ChangedCallbackReceiver() = default;
        // delta members of the profession were added (positive) or removed.
        virtual void onCrewMembersChanged(Crew& crew, int32_t delta, CrewProfession profession) = 0;
        // The crew changed as a whole.
        virtual void onCrewReset(Crew& crew) = 0;
    };

    explicit Crew(Entity* entity = nullptr);
    // Every field but the receivers.
    Crew(const Crew& other);

    // Follows the plan's crew quarters; nothing without plan.
    void connect() override;
    Crew* clone() const override;

    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    // The capacity becomes the quarters of the new statistics.
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;

    // Receivers are not owned; a pair registered twice is kept once.
    void registerCallbackReceiver(ChangedCallbackReceiver* receiver, int32_t priority = 0);

    // Nothing for 0, or when a hard maximum would be exceeded.
    void add(uint32_t count, const CrewMan& kind);
    // No checks, no notification.
    uint32_t addUnchecked(uint32_t count, const CrewMan& kind);
    // Up to count members of exactly that kind; returns how many left.
    uint32_t remove(uint32_t count, const CrewMan& kind);
    uint32_t removeUnchecked(uint32_t count, const CrewMan& kind);
    // Up to count members of the profession, of any kind: untrained before
    // trained, low levels before high ones. One notification for all of them.
    uint32_t removeByProfession(uint32_t count, CrewProfession profession);
    // count members chosen at random, in proportion to the kinds' numbers;
    // everybody when count reaches the size. Returns the dead by profession.
    std::map<int32_t, int32_t> kill(uint32_t count);
    // Everybody leaves; capacity and morale stay.
    void clear();

    int32_t getNumMembers(const CrewMan& kind) const;
    int32_t getMembersByProfession(CrewProfession profession) const;
    const std::map<CrewMan, int32_t>& getMembers() const { return members; }
    int32_t getSize() const { return size; }
    int32_t getMaxSize() const override { return maxSize; }
    void setMaxSize(int32_t value);
    bool getHardMaximum() const { return hardMaximum; }
    void setHardMaximum(bool value);

    float getMorale() const { return morale; }
    // A value below -1 counts as -1; 0 removes the problem's penalty.
    void setMoralePenalty(CrewProblem problem, float value);

    // The profession's workforce; with the crew's stat bonus of the
    // profession when the entity has bonuses, and times the morale for
    // engineers, gunners, miners, mechanics and security.
    float getWorkforce(CrewProfession profession, bool withMorale = false, bool withBonus = true) const;

    // The engineers' and the mechanics' factors: 0.2 + 0.8 · workforce ·
    // morale / required, at most 1.3; 1 when none are required. Engineers are
    // required for the plan's engines, thrusters and shield generators;
    // mechanics only once the plan statistics carry the craft's maintenance.
    std::pair<float, float> getEngineerMechanicEfficiency() const;
    // The engineers that these statistics require.
    static int getRequiredEngineers(const BlockStatistics& statistics);

    // Crew amounts by profession.
    using Requirements = std::map<int32_t, float>;
    // The crew the craft requires by profession, its turrets' included; set
    // by whoever computes it for the craft, empty until then.
    const Requirements& getRequiredCrew() const { return requiredCrew; }
    void setRequiredCrew(const Requirements& value) { requiredCrew = value; }

    // The capacity of a craft with that volume of crew quarters; 8 without.
    static int getQuartersForVolume(double volume);

    // Life support's view.
    int32_t getMemberCount() const override { return size; }
    void removeMembers(unsigned count) override { kill(count); }

private:
    void notify(int32_t delta, CrewProfession profession);
    void notifyReset();

    ReceiverRegistry<ChangedCallbackReceiver> receivers;
    int32_t size = 0;
    int32_t maxSize = 0;
    bool hardMaximum = false;
    float morale = 1.0f;
    std::map<int32_t, float> moralePenalties;
    std::map<CrewMan, int32_t> members;
    std::map<int32_t, int32_t> professionCounts;
    std::map<int32_t, float> workforce;
    Requirements requiredCrew;
};

} // namespace cp
