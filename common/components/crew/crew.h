#pragma once

#include "common/components/crew/crewprofession.h"
#include "common/components/systems/lifesupport.h"
#include "common/entity/basecomponent.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/entity/receiverregistry.h"

#include <cstdint>
#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <utility>
#include <vector>

class BlockStatistics;
class DataBase;
namespace ut::Localization
{
struct Format;
}

namespace cp
{

class EntityType;

// The crew of a craft: how many members it has of each kind (profession,
// trained or not, level), with running totals and the workforce per
// profession, the capacity of its crew quarters and a morale factor built
// from morale penalties. Tells its receivers of every change of members; a
// destroyed crew quarters block kills the crew that lived in it. Also works
// without entity (crews of templates, scripts and requirements). No lock: used
// on its scene's thread.
class Crew : public BaseComponent,
             public PlanChangeCallbackReceiver,
             public PlanCombatCallbackReceiver,
             public LifeSupport::CrewMembers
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
    // The problem's short ("Underpaid.") or long text, translated; empty for
    // other numbers.
    static std::string getProblemText(int32_t problem, bool longText);

    // Members needed per profession.
    using Requirements = std::map<int32_t, float>;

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
    // Takes the members and totals; the capacity only when this crew has no
    // plan to follow. Flags, morale and receivers stay. Tells a reset.
    Crew& operator=(const Crew& other);

    // Follows the plan's crew quarters and its destroyed blocks; nothing
    // without plan.
    void connect() override;
    Crew* clone() const override;

    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    // The capacity becomes the quarters of the new statistics.
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;
    void onPlanDestroyed(Plan& plan) override;
    // Kills about the crew that the block's quarters housed.
    void onBlockDestroyed(Plan& plan, int32_t damageSource, BlockPlanItem& block) override;
    void onBlockDamaged(Plan& plan, float amount, int32_t damageSource, int32_t damageType, BlockPlanItem& block,
                        const glm::vec3& position, const ut::uuid& inflictor) override;
    void onBlockHealed(Plan& plan, float amount, BlockPlanItem& block, const ut::uuid& healer) override;

    // Receivers are not owned; the lowest priority is told first; a pair
    // registered twice is kept once.
    void registerCallbackReceiver(ChangedCallbackReceiver* receiver, int32_t priority = 0);

    // Nothing for 0, when a hard maximum would be exceeded, or when the size
    // would leave the int32 range.
    void add(uint32_t count, const CrewMan& kind);
    // No maximum, no notification, no sync; refuses (returns 0) a count that
    // would take the size beyond the int32 range.
    uint32_t addUnchecked(uint32_t count, const CrewMan& kind);
    // Up to count members of exactly that kind; returns how many left.
    uint32_t remove(uint32_t count, const CrewMan& kind);
    uint32_t removeUnchecked(uint32_t count, const CrewMan& kind);
    // Up to count members of the profession, of any kind: untrained before
    // trained, low levels before high ones. One notification for all of them;
    // the quiet form neither notifies nor syncs.
    uint32_t removeByProfession(uint32_t count, CrewProfession profession);
    uint32_t removeByProfessionQuietly(uint32_t count, CrewProfession profession);
    // Moves count crewmen into the profession (count > 0) or count untrained
    // level-1 members of it back to crewmen (count < 0); with profession 0 and
    // count < 0 the crewmen leave. The size never changes by a move.
    void changeEmployment(int32_t count, CrewProfession profession);
    // count members chosen at random, in proportion to the kinds' numbers;
    // everybody when count reaches the size. Returns the dead by profession.
    std::map<int32_t, int32_t> kill(uint32_t count);
    // Everybody leaves; capacity, flags and morale stay.
    void clear();
    // Whether count members can be added (or employed from the crewmen, with
    // fromUnemployed); when not, error gets the reason.
    bool canAdd(uint32_t count, CrewProfession profession, bool fromUnemployed,
                ut::Localization::Format& error) const;
    // Every kind of the other crew that fits a hard maximum, kind by kind;
    // the quiet form adds all without maximum, notification or sync.
    void addAll(const Crew& other);
    void addAllQuietly(const Crew& other);

    int32_t getNumMembers(const CrewMan& kind) const;
    int32_t getMembersByProfession(CrewProfession profession) const;
    const std::map<CrewMan, int32_t>& getMembers() const { return members; }
    std::map<CrewMan, int32_t> getMembersOfProfession(CrewProfession profession) const;
    // The first kind of the profession; std::runtime_error "crewman not found"
    // when it has no members.
    CrewMan findMember(CrewProfession profession) const;
    // Members of professions 1 to 7.
    int32_t getNumEmployed() const;
    // Credits per pay period of all members; never below 0, saturated.
    int64_t getSalary() const;
    // The credits due after seconds without pay: whole pay periods times the
    // salary, a quarter of it for stations; saturated.
    int64_t getPayment(bool isStation, float seconds) const;

    int32_t getSize() const { return size; }
    int32_t getMaxSize() const override { return maxSize; }
    void setMaxSize(int32_t value);
    bool getHardMaximum() const { return hardMaximum; }
    void setHardMaximum(bool value);
    bool getAutoAssignCrew() const { return autoAssignCrew; }
    void setAutoAssignCrew(bool value) { autoAssignCrew = value; }

    float getMorale() const { return morale; }
    const std::map<int32_t, float>& getMoralePenalties() const { return moralePenalties; }
    // A value below -1 counts as -1; 0 removes the problem's penalty.
    void setMoralePenalty(CrewProblem problem, float value);

    // The profession's workforce; with the crew's stat bonus of the
    // profession when the entity has bonuses, and times the morale for
    // engineers, gunners, miners, mechanics and security.
    float getWorkforce(CrewProfession profession, bool withMorale = false, bool withBonus = true) const;
    // Every profession's workforce with bonus and morale.
    std::map<int32_t, float> getWorkforces() const;

    // What a craft of that type, statistics, turret crews (per profession)
    // and fighters (pilots each) needs; each input may be absent. The four
    // officer ranks are always present.
    Requirements computeRequiredCrew(const EntityType* entityType, const BlockStatistics* statistics,
                                     const Requirements* turretRequirements,
                                     const std::vector<uint32_t>* fighterPilots) const;
    // For the crew's own craft.
    Requirements getRequiredCrew() const;
    // With the officers that the present members need.
    Requirements getRequiredCrewForDisplay() const;
    // A new crew without entity that meets the requirements, untrained where
    // the profession allows it.
    static Crew buildCrew(const Requirements& requirements);
    Crew buildMinimumCrew() const;
    // The engineers' and the mechanics' factors: 0.2 + 0.8 · workforce ·
    // morale / required, at most 1.3; 1 when none are required.
    std::pair<float, float> getEngineerMechanicEfficiency() const;
    // The engineers or mechanics that the statistics alone require; 0 for
    // other professions.
    static int getMinimumForProfession(CrewProfession profession, const EntityType* entityType,
                                       const BlockStatistics& statistics);

    // Officers: crew per sergeant, sergeants per lieutenant, ...
    static constexpr int getCrewPerSergeant() { return 10; }
    static constexpr int getSergeantsPerLieutenant() { return 4; }
    static constexpr int getLieutenantsPerCommander() { return 3; }
    static constexpr int getCommandersPerGeneral() { return 3; }

    // The capacity of a craft without crew quarters.
    static constexpr int getBaseQuarters() { return 8; }
    // The capacity of a craft with that volume of crew quarters; 8 without.
    static int getQuartersForVolume(double volume);
    static int getQuarters(const BlockStatistics& statistics);

    // Size, capacity, hard maximum, members, workforce, penalties, auto
    // assignment. Reading checks every count against the bytes left, reads
    // whole, then tells the receivers what changed; a bad stream throws and
    // changes nothing.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    void writeUpdate(IOutDataStream& out) const override { serialize(out); }
    void readUpdate(IInDataStream& in) override { deserialize(in); }
    // Members in the table "202_<entity>_Crew", flags in the row.
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;
    void saveMembers(DataBase& database, const std::string& name) const;
    void loadMembers(DataBase& database, const std::string& name);
    void writeMembers(DataTable& table) const;
    void readMembers(DataTable& table);

    // One counted name per kind, then "size/maxSize".
    std::string toString() const;

    // Life support's view.
    int32_t getMemberCount() const override { return size; }
    void removeMembers(unsigned count) override { kill(count); }

private:
    void notify(int32_t delta, CrewProfession profession);
    void notifyReset();
    void recomputeMorale();

    ReceiverRegistry<ChangedCallbackReceiver, std::less<>> receivers;
    int32_t size = 0;
    int32_t maxSize = 0;
    bool hardMaximum = false;
    bool autoAssignCrew = false;
    float morale = 1.0f;
    std::map<int32_t, float> moralePenalties;
    std::map<CrewMan, int32_t> members;
    std::map<int32_t, int32_t> professionCounts;
    std::map<int32_t, float> workforce;
};

std::ostream& operator<<(std::ostream& out, const Crew& crew);

} // namespace cp
