#include "common/components/combat/turretbases.h"

#include "common/components/combat/turret.h"
#include "common/components/combat/turrets.h"
#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/iscene.h"
#include "common/entity/plan/blockplan.h"
#include "common/entity/plan/plan.h"
#include "common/util/uuid.h"
#include "common/util/work/format.h"
#include "common/world/items/turretdesign.h"

#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

namespace cp
{

namespace
{

// The two turret base block types.
constexpr int TurretBaseBlockTypes[] = {20, 21};

constexpr uint32_t NoDesignUpdate = 0;
constexpr uint32_t DesignUpdate = 1;

std::string designName(const std::string& prefix, int blockIndex)
{
    return ut::format("%s_base_%d", prefix, blockIndex);
}

} // namespace

TurretBases::Base::Base() : design(std::make_unique<TurretDesign>())
{
}

TurretBases::Base::Base(const Base& other)
    : transform(other.transform), design(std::make_unique<TurretDesign>(*other.design))
{
}

TurretBases::Base& TurretBases::Base::operator=(const Base& other)
{
    transform = other.transform;
    *design = *other.design;
    return *this;
}

TurretBases::Base::~Base() = default;

TurretBases::TurretBases(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

TurretBases::TurretBases(const TurretBases& other) : BaseComponent(other), bases(other.bases)
{
}

TurretBases::~TurretBases() = default;

TurretDesign* TurretBases::getDesign(int blockIndex) const
{
    auto found = bases.find(blockIndex);
    return found == bases.end() ? nullptr : found->second.design.get();
}

void TurretBases::setBaseTransform(int blockIndex, const Matrix& transform)
{
    auto found = bases.find(blockIndex);
    if (found != bases.end())
        found->second.transform = transform;
}

void TurretBases::setDesign(int blockIndex, const TurretDesign& design)
{
    TurretDesign* stored = getDesign(blockIndex);
    if (!stored)
        return;
    *stored = design;
    notifyDesignChanged(blockIndex, stored);
}

void TurretBases::setDesign(int blockIndex, TurretDesign&& design)
{
    TurretDesign* stored = getDesign(blockIndex);
    if (!stored)
        return;
    *stored = std::move(design);
    notifyDesignChanged(blockIndex, stored);
}

namespace
{

// The part index of the craft's first listed turret with that entity index.
// Bases without a craft (a stored record) have no turrets either.
std::optional<int> partOfTurret(const Entity* craft, const ut::uuid& turretIndex)
{
    if (!craft)
        throw std::runtime_error("Component " + TypeToName(Turrets::Type) + " not found");
    for (const Turret* turret : craft->getComponent<Turrets>()->getTurrets())
    {
        if (turret->getEntity()->getIndex() == turretIndex)
            return turret->getPart();
    }
    return std::nullopt;
}

} // namespace

void TurretBases::setDesign(const ut::uuid& turretIndex, const TurretDesign& design)
{
    if (const std::optional<int> part = partOfTurret(getEntity(), turretIndex))
        setDesign(*part, design);
}

void TurretBases::setDesign(const ut::uuid& turretIndex, TurretDesign&& design)
{
    if (const std::optional<int> part = partOfTurret(getEntity(), turretIndex))
        setDesign(*part, std::move(design));
}

void TurretBases::notifyDesignChanged(int blockIndex, TurretDesign* design)
{
    if (design)
        sendDesignEvent(blockIndex, *design);
    receivers.notify([&](CallbackReceiver& r) { r.onTurretDesignChanged(this, blockIndex, design); });
}

void TurretBases::sendDesignEvent(int blockIndex, const TurretDesign& design)
{
    if (IScene* scene = getScene(); scene && !scene->isServerSector())
        return;
    DataStream payload;
    payload << DesignUpdate << int32_t(blockIndex);
    design.serialize(payload);
    sendComponentEvent(payload, 1);
}

void TurretBases::serialize(IOutDataStream& out) const
{
    out << uint32_t(bases.size());
    for (const auto& [index, base] : bases)
    {
        out << index << base.transform;
        base.design->serialize(out);
    }
}

void TurretBases::deserialize(IInDataStream& in)
{
    bases.clear();
    uint32_t count = 0;
    in >> count;
    for (uint32_t i = 0; i < count; ++i)
    {
        int32_t index = 0;
        Base base;
        in >> index >> base.transform;
        base.design->deserialize(in);
        bases.emplace(index, std::move(base));
    }
}

void TurretBases::writeUpdate(IOutDataStream& out) const
{
    out << NoDesignUpdate;
}

void TurretBases::readUpdate(IInDataStream& in)
{
    uint32_t kind = 0;
    in >> kind;
    if (kind != DesignUpdate)
        return;
    int32_t index = 0;
    TurretDesign design;
    in >> index;
    design.deserialize(in);
    TurretDesign& stored = *bases[index].design;
    stored = std::move(design);
    notifyDesignChanged(index, &stored);
}

void TurretBases::toDataBase(const std::string& prefix, DataBase& database) const
{
    DataTable& table = *database.createTable(prefix + "_TurretBases");
    for (const auto& [index, base] : bases)
    {
        DataRow row = table.newRow();
        row.set<int>("block", index);
        row.set<Matrix>("position", base.transform);
        base.design->toDataBase(designName(prefix, index), database);
    }
}

void TurretBases::fromDataBase(const std::string& prefix, DataBase& database)
{
    bases.clear();
    DataTable* table = database.findTable(prefix + "_TurretBases");
    if (!table)
        return;
    for (DataRow row : *table)
    {
        const int index = row.get<int>("block", -1);
        Base& base = bases[index];
        base.transform = row.get<Matrix>("position", Matrix());
        base.design = std::make_unique<TurretDesign>();
        base.design->fromDataBase(designName(prefix, index), database);
    }
}

void TurretBases::toDataTable(DataTable& table, const DataRow&, const ut::uuid& entityIndex) const
{
    if (!table.getDataBase())
        throw std::runtime_error("turret bases need the entity table's database");
    toDataBase(ut::format("%i_%s", Type, entityIndex.toString()), *table.getDataBase());
}

void TurretBases::fromDataTable(DataTable& table, const DataRow&, const ut::uuid& entityIndex)
{
    if (!table.getDataBase())
        throw std::runtime_error("turret bases need the entity table's database");
    fromDataBase(ut::format("%i_%s", Type, entityIndex.toString()), *table.getDataBase());
}

void TurretBases::connect()
{
    if (Entity* entity = getEntity())
        if (Plan* plan = entity->findComponent<Plan>())
            plan->addChangeReceiver(0, this);
}

TurretBases* TurretBases::clone() const
{
    return new TurretBases(*this);
}

void TurretBases::onPlanChanged(Plan& plan, bool)
{
    std::set<int32_t> vanished;
    for (const auto& entry : bases)
        vanished.insert(entry.first);

    for (int blockType : TurretBaseBlockTypes)
    {
        for (const BlockPlanItem* item : plan.getPlan().getBlocksByType(blockType))
        {
            vanished.erase(item->index);
            const Matrix rotation = item->block.getOrientation();
            const ShapedBox& box = item->block.getBox();
            const glm::vec3 up = rotation.getUp();
            // The middle of the block's face in its up direction.
            Matrix transform = rotation;
            transform.setPosition((box.lower + box.upper) / 2.0f + up * (box.upper - box.lower) / 2.0f);
            bases[item->index].transform = transform;
        }
    }

    for (int32_t index : vanished)
        bases.erase(index);
}

void TurretBases::onPlanStatisticsReady(Plan&, const PlanStatsWorkPacket&)
{
}

} // namespace cp
