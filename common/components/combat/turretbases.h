#pragma once

#include "common/entity/basecomponent.h"
#include "common/entity/plan/plancallbacks.h"
#include "common/entity/receiverregistry.h"
#include "common/util/math/matrix.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class DataBase;
class TurretDesign;

namespace cp
{

// The turret designs of a craft: one per turret base block of its plan, with
// the transform at which a turret sits on that block. Follows the plan, tells
// its receivers of design changes and sends them to the clients. Also kept
// without entity in the stored record of a craft outside its sector. No lock.
class TurretBases : public BaseComponent, public PlanChangeCallbackReceiver
{
public:
    static constexpr int Type = 226;
    static constexpr int Slot = 44;
    static_assert(Slot == TypeToSlot(Type));

    // Told of every design change, in the thread that made it.
    class CallbackReceiver
    {
    public:
        virtual void onTurretDesignChanged(TurretBases* bases, int blockIndex, TurretDesign* design) = 0;

    protected:
        ~CallbackReceiver() = default;
    };

    // A turret base: where a turret sits on the block, in the craft's plan
    // space, and the design of turrets on it (owned, never null).
    struct Base
    {
        Base();
        Base(const Base& other);
        Base& operator=(const Base& other);
        ~Base();

        Matrix transform;
        std::unique_ptr<TurretDesign> design;
    };
    using Bases = std::map<int32_t, Base>;

    explicit TurretBases(Entity* entity);
    // Deep copies of the bases, no receivers.
    TurretBases(const TurretBases& other);
    ~TurretBases() override;

    void registerCallback(CallbackReceiver* receiver, int32_t order = 0) { receivers.add(receiver, order); }

    // Null for a block without a base.
    TurretDesign* getDesign(int blockIndex) const;
    const Bases& getBases() const { return bases; }
    // Nothing for a block without a base; tells and sends nothing.
    void setBaseTransform(int blockIndex, const Matrix& transform);
    // Copies (moves) the design into the base of the block, then sends it and
    // tells the receivers; nothing for a block without a base.
    void setDesign(int blockIndex, const TurretDesign& design);
    void setDesign(int blockIndex, TurretDesign&& design);
    // The same for the base of the first listed turret of the craft with that
    // entity index; nothing when none matches. Throws the missing-component
    // error when the craft has no Turrets.
    void setDesign(const ut::uuid& turretIndex, const TurretDesign& design);
    void setDesign(const ut::uuid& turretIndex, TurretDesign&& design);
    // Sends the design and tells the receivers, changing nothing.
    void notifyDesignChanged(int blockIndex, TurretDesign* design);
    // The design as a component event to the clients; only in a server scene.
    void sendDesignEvent(int blockIndex, const TurretDesign& design);

    // The count (u32), then per base in ascending block index: the index
    // (i32), the transform and the design. Reading drops every base first;
    // an index read twice keeps its first entry; bases read before a failure
    // stay.
    void serialize(IOutDataStream& out) const override;
    void deserialize(IInDataStream& in) override;
    // Kind (u32): 0 nothing follows, 1 a block index and its design. Reading
    // kind 1 creates a missing base, stores the design, sends it on (server
    // only) and tells the receivers.
    void writeUpdate(IOutDataStream& out) const override;
    void readUpdate(IInDataStream& in) override;

    // The table prefix + "_TurretBases" ("block", "position"), and each design
    // under prefix + "_base_" + block index. Writing fails when a table
    // exists; reading drops every base first and keeps none without the table.
    void toDataBase(const std::string& prefix, DataBase& database) const;
    void fromDataBase(const std::string& prefix, DataBase& database);
    // The database form with the prefix "226_<entity index>".
    void toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const override;
    void fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) override;

    // Enters itself as change receiver of the craft's plan, when there is one.
    void connect() override;
    TurretBases* clone() const override;

    // One base per turret base block; bases of vanished blocks are dropped,
    // the designs of the others stay. Tells and sends nothing.
    void onPlanChanged(Plan& plan, bool allBlocksChanged) override;
    void onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work) override;

private:
    ReceiverRegistry<CallbackReceiver> receivers;
    Bases bases;
};

} // namespace cp
