#include "common/components/systems/shield.h"

#include "common/components/spatial/boundingbox.h"
#include "common/components/spatial/bsptreecomponent.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/data/finitevalues.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/descriptorkinds.h"
#include "common/entity/entity.h"
#include "common/entity/plan/plan.h"
#include "common/entity/shieldshapeworkpacket.h"
#include "common/util/diagnostics/log.h"
#include "common/util/localization.h"
#include "common/util/math/matrix.h"
#include "common/util/math/ray.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

namespace cp
{

namespace
{

// Stat types of the craft's bonuses.
constexpr int32_t statMaximum = 7;
constexpr int32_t statRechargeTime = 8;
constexpr int32_t statDelayAfterHit = 9;
constexpr int32_t statDelayWhenDown = 10;
constexpr int32_t statImpenetrable = 11;

constexpr float defaultRechargeTime = 180.0f;
constexpr float defaultDelayAfterHit = 30.0f;
constexpr float defaultDelayWhenDown = 40.0f;
// Seconds for the overload to decay by 1.
constexpr float chargeDecaySeconds = 20.0f;
// The block type of shield generators, whose energy drain is the shield's requirement.
constexpr int32_t generatorBlockType = 50;
// Three floats of location and a 16-byte inflictor.
constexpr uint64_t hitBytes = 3 * 4 + 16;

template <class T>
T readFinite(IInDataStream& in)
{
    return ut::readFinite<T>(in, "shield stream holds a non-finite value");
}

using ut::finiteColumn;

struct ResistanceValues
{
    bool present = false;
    int32_t type = -1;
    float factor = 0.0f;
};

ResistanceValues readResistance(IInDataStream& in)
{
    ResistanceValues values;
    uint8_t has = 0;
    in >> has;
    values.present = has != 0;
    if (values.present)
    {
        in >> values.type;
        values.factor = readFinite<float>(in);
    }
    return values;
}

// Holders of the record see the values received.
void applyResistance(std::shared_ptr<Shield::ShieldResistance>& resistance, const ResistanceValues& values)
{
    if (!values.present)
    {
        resistance.reset();
        return;
    }
    if (!resistance)
        resistance = std::make_shared<Shield::ShieldResistance>();
    resistance->type = static_cast<DamageType>(values.type);
    resistance->factor = values.factor;
}

void writeResistance(IOutDataStream& out, const std::shared_ptr<Shield::ShieldResistance>& resistance)
{
    out << uint8_t(resistance ? 1 : 0);
    if (resistance)
        out << static_cast<int32_t>(resistance->type) << resistance->factor;
}

bool strictlyInside(const Box& box, const glm::vec3& p)
{
    return box.lower.x < p.x && p.x < box.upper.x && box.lower.y < p.y && p.y < box.upper.y && box.lower.z < p.z &&
           p.z < box.upper.z;
}

} // namespace

Shield::Shield(Entity* entity) : EnergyConsumer(entity, Type, Slot)
{
}

Shield::Shield(const Shield& other)
    : EnergyConsumer(other),
      PlanChangeCallbackReceiver(other),
      StatsBonuses::ChangeReceiver(other),
      durability(other.durability),
      baseMaxDurability(other.baseMaxDurability),
      maxDurability(other.maxDurability),
      maxDurabilityFactor(other.maxDurabilityFactor),
      startFull(other.startFull),
      timeSinceLastHit(other.timeSinceLastHit),
      requiredEnergy(other.requiredEnergy),
      immuneToDeactivation(other.immuneToDeactivation),
      deactivationTime(other.deactivationTime),
      deactivationCharge(other.deactivationCharge),
      resistance(other.resistance),
      impenetrable(other.impenetrable),
      invincible(other.invincible),
      rechargeTime(other.rechargeTime),
      rechargeDelayAfterHit(other.rechargeDelayAfterHit),
      rechargeDelayWhenDown(other.rechargeDelayWhenDown),
      hits(other.hits),
      bounds(other.bounds),
      boundingSphere(other.boundingSphere)
{
    // The shape work in flight stays with the source alone: each cancels
    // its own work, so a copy that goes away cannot cancel the source's.
}

Shield::~Shield()
{
    if (pendingWork)
        pendingWork->cancel();
}

double Shield::getBaseMaxDurability(bool withBonus) const
{
    if (!withBonus || !(baseMaxDurability > 0.0))
        return baseMaxDurability;
    const Entity* entity = getEntity();
    const StatsBonuses* bonuses = entity ? entity->findComponent<StatsBonuses>() : nullptr;
    if (!bonuses)
        return baseMaxDurability;
    return std::max(double(bonuses->getBonusedValue(statMaximum, float(baseMaxDurability))), 0.0);
}

bool Shield::isActive() const
{
    return durability > 0.0 && maxDurability > 0.0 && deactivationTime == 0.0f;
}

float Shield::getActiveFraction() const
{
    return isActive() ? float(durability / maxDurability) : 0.0f;
}

void Shield::recomputeMaximum()
{
    bool keepFraction = false;
    float fraction = 0.0f;
    if (maxDurability > 0.0)
    {
        keepFraction = true;
        fraction = float(durability / maxDurability);
    }

    maxDurability = maxDurabilityFactor * baseMaxDurability;

    const Entity* entity = getEntity();
    if (const StatsBonuses* bonuses = entity ? entity->findComponent<StatsBonuses>() : nullptr)
    {
        if (baseMaxDurability > 0.0)
            maxDurability = std::max(double(bonuses->getBonusedValue(statMaximum, float(maxDurability))), 0.0);
        rechargeDelayAfterHit = std::max(bonuses->getBonusedValue(statDelayAfterHit, defaultDelayAfterHit), 0.0f);
        rechargeDelayWhenDown = std::max(bonuses->getBonusedValue(statDelayWhenDown, defaultDelayWhenDown), 0.0f);
        rechargeTime = std::max(bonuses->getBonusedValue(statRechargeTime, defaultRechargeTime), 0.0f);
        impenetrable = bonuses->getBonusedValue(statImpenetrable, 0.0f) > 0.0f;
    }

    if (keepFraction)
    {
        const float kept = fraction * float(maxDurability);
        if (double(kept) != durability)
            setDurability(kept);
    }
}

void Shield::clampDurability()
{
    durability = std::max(std::min(durability, maxDurability), 0.0);
}

void Shield::notifyActivate()
{
    activationReceivers.notify([this](ActivationCallbackReceiver& receiver) { receiver.onShieldActivate(*this); });
}

void Shield::notifyDeactivate()
{
    deactivationReceivers.notify([this](DeactivationCallbackReceiver& receiver)
                                 { receiver.onShieldDeactivate(*this); });
}

void Shield::notifyDamaged(float amount, DamageType type, const glm::vec3& location, const ut::uuid& inflictor)
{
    damageReceivers.notify([&](CallbackReceiver& receiver)
                           { receiver.onShieldDamaged(*this, amount, type, location, inflictor); });
}

void Shield::setDurability(double value)
{
    if (!std::isfinite(value))
        return;
    const double old = durability;
    durability = std::max(std::min(value, maxDurability), 0.0);

    if (old == 0.0 && durability > 0.0)
        notifyActivate();
    if (old > 0.0 && durability == 0.0)
        notifyDeactivate();

    if (durability > old)
    {
        const float healed = float(durability - old);
        healReceivers.notify([&](CallbackReceiver& receiver) { receiver.onShieldHealed(*this, healed); });
        markForSync();
    }
    else if (durability < old)
    {
        timeSinceLastHit = 0.0f;
        markForSync();
    }
}

void Shield::heal(double amount)
{
    if (!std::isfinite(amount))
        return;
    setDurability(invincible ? durability : durability + amount);
}

void Shield::changeDurability(double amount)
{
    heal(amount);
}

void Shield::inflictDamage(double amount, DamageSource source, DamageType type, const glm::vec3& location,
                           const ut::uuid& inflictor)
{
    if (!std::isfinite(amount))
        return;
    const double old = durability;
    const bool recorded = std::any_of(hits.begin(), hits.end(),
                                      [&](const ShieldHitRecord& hit) { return hit.inflictor == inflictor; });
    if (!recorded)
        hits.push_back({location, inflictor, type});

    if (resistance && resistance->type == type)
    {
        amount *= 1.0 - double(resistance->factor);
        if (amount == 0.0)
        {
            notifyDamaged(0.0f, type, location, inflictor);
            return;
        }
    }

    setDurability(invincible ? durability : durability - amount);

    if (source != DamageSource::Weaponry && source != DamageSource::Torpedo)
        return;
    if (durability < old)
    {
        timeSinceLastHit = 0.0f;
        notifyDamaged(float(old - durability), type, location, inflictor);
    }
    else if (durability == old && invincible)
    {
        notifyDamaged(0.0f, type, location, inflictor);
    }
}

void Shield::deactivate(float amount, float duration)
{
    if (immuneToDeactivation || !std::isfinite(amount) || !std::isfinite(duration))
        return;
    deactivationCharge += amount;
    if (deactivationCharge > 1.0f || deactivationTime > 0.0f)
    {
        if (isActive())
            notifyDeactivate();
        deactivationTime = duration;
        deactivationCharge = std::min(deactivationCharge, 1.0f);
        markForSync(true);
    }
    else
    {
        markForSync();
    }
}

void Shield::setBaseMaxDurability(double value)
{
    if (!std::isfinite(value))
        return;
    const double old = durability;
    baseMaxDurability = value;
    recomputeMaximum();
    clampDurability();
    // Told again even when the recomputation has told them already.
    if (old > 0.0 && durability == 0.0)
        notifyDeactivate();
    markForSync(true);
}

void Shield::setMaxDurabilityFactor(double factor)
{
    if (!std::isfinite(factor) || factor == maxDurabilityFactor)
        return;
    float fraction = 0.0f;
    if (maxDurability > 0.0)
        fraction = float(durability / maxDurability);
    maxDurabilityFactor = factor;
    recomputeMaximum();
    if (fraction != 0.0f)
        setDurability(fraction * maxDurability);
    clampDurability();
    markForSync(true);
}

void Shield::setImmuneToDeactivation(bool on)
{
    if (on == immuneToDeactivation)
        return;
    immuneToDeactivation = on;
    markForSync(true);
}

void Shield::setImpenetrable(bool on)
{
    if (on == impenetrable)
        return;
    impenetrable = on;
    markForSync(true);
}

void Shield::setInvincible(bool on)
{
    if (on == invincible)
        return;
    invincible = on;
    markForSync(true);
}

void Shield::setResistance(DamageType type, float factor)
{
    if (!std::isfinite(factor))
        return;
    resistance = std::make_shared<ShieldResistance>(ShieldResistance{type, factor});
    markForSync(true);
}

void Shield::removeResistance()
{
    resistance.reset();
    markForSync(true);
}

void Shield::addDamageReceiver(int32_t priority, CallbackReceiver* receiver)
{
    damageReceivers.add(receiver, priority);
}

void Shield::addHealReceiver(int32_t priority, CallbackReceiver* receiver)
{
    healReceivers.add(receiver, priority);
}

void Shield::addActivationReceiver(int32_t priority, ActivationCallbackReceiver* receiver)
{
    activationReceivers.add(receiver, priority);
}

void Shield::addDeactivationReceiver(int32_t priority, DeactivationCallbackReceiver* receiver)
{
    deactivationReceivers.add(receiver, priority);
}

void Shield::addFormChangedReceiver(int32_t priority, FormChangedCallbackReceiver* receiver)
{
    formChangedReceivers.add(receiver, priority);
}

void Shield::startShapeWork(std::shared_ptr<const ::BspTree<int>> tree)
{
    if (maxDurability == 0.0)
    {
        shapeTree.reset();
        boxes.clear();
        return;
    }
    if (pendingWork)
        pendingWork->cancel();

    Box planBox = Box::fromCorners(glm::vec3(0.0f), glm::vec3(0.0f));
    const Entity* entity = getEntity();
    if (const Plan* plan = entity ? entity->findComponent<Plan>() : nullptr)
        planBox = plan->getBoundingBox();
    else if (const BoundingBox* box = entity ? entity->findComponent<BoundingBox>() : nullptr)
        planBox = *box;

    pendingWork = std::make_shared<ShieldShapeWorkPacket>(ShapedBox(planBox), std::move(tree));
    startAsyncWork(pendingWork);
}

bool Shield::isAsyncWorkFinished()
{
    if (!pendingWork)
        return true;
    // A cancelled packet may never finish; its result is not ours either way.
    if (pendingWork->isCancelled())
    {
        pendingWork.reset();
        return true;
    }
    if (!pendingWork->isFinished())
        return false;

    const std::shared_ptr<ShieldShapeWorkPacket> work = std::move(pendingWork);
    pendingWork.reset();
    // A run that threw built no tree; the shape stays as it was.
    if (work->tree)
    {
        shapeTree = std::move(work->tree);
        boxes = std::move(work->boxes);
        work->tree.reset();
        work->boxes.clear();
        bounds = work->bounds;
        boundingSphere = work->sphere;
        formChangedReceivers.notify([this](FormChangedCallbackReceiver& receiver)
                                    { receiver.onShieldFormChanged(*this); });
    }
    return pendingWork == nullptr;
}

bool Shield::intersectLocalRay(const Ray& segment, glm::vec3& hit) const
{
    if (!shapeTree)
        return false;
    std::set<int> candidates;
    shapeTree->queryRay(segment, 0.0f, 1.0f, candidates);
    bool found = false;
    float nearest = 0.0f;
    for (int index : candidates)
    {
        if (index < 0 || std::size_t(index) >= boxes.size())
            continue;
        glm::vec3 point;
        if (!boxes[std::size_t(index)].intersect(segment, point, 0.0f, 1.0f))
            continue;
        const glm::vec3 offset = point - segment.origin;
        const float distance = offset.x * offset.x + offset.y * offset.y + offset.z * offset.z;
        if (!found || distance < nearest)
        {
            found = true;
            nearest = distance;
            hit = point;
        }
    }
    return found;
}

bool Shield::intersectRay(const Ray& segment, glm::vec3& hit) const
{
    const Entity* entity = getEntity();
    if (!entity)
        throw std::runtime_error("Component Position not found");
    const Matrix& inverse = entity->getInverseWorldMatrix();
    Ray local(inverse.transformCoord(segment.origin), inverse.transformNormal(segment.direction));
    local.thickness = segment.thickness;
    if (!intersectLocalRay(local, hit))
        return false;
    hit = entity->getMatrix().transformCoord(hit);
    return true;
}

bool Shield::intersectsSphere(const Sphere& sphere) const
{
    const Entity* entity = getEntity();
    if (!entity)
        throw std::runtime_error("Component Position not found");
    return intersectsLocalSphere(Sphere(entity->getInverseWorldMatrix().transformCoord(sphere.center), sphere.radius));
}

bool Shield::intersectsLocalSphere(const Sphere& sphere) const
{
    return shapeTree && shapeTree->intersectsSphere(sphere);
}

bool Shield::containsPoint(const glm::vec3& point) const
{
    if (!shapeTree)
        return false;
    std::set<int> candidates;
    shapeTree->queryBox(Box::fromCorners(point - glm::vec3(0.5f), point + glm::vec3(0.5f)), candidates);
    // All boxes are plain, so the strict box test is the shape's test.
    return std::any_of(candidates.begin(), candidates.end(),
                       [&](int index)
                       {
                           return index >= 0 && std::size_t(index) < boxes.size() &&
                                  strictlyInside(boxes[std::size_t(index)], point);
                       });
}

void Shield::serialize(IOutDataStream& out) const
{
    EnergyConsumer::serialize(out);
    out << durability << timeSinceLastHit << immuneToDeactivation << impenetrable << invincible
        << maxDurabilityFactor;
    writeResistance(out, resistance);
}

void Shield::deserialize(IInDataStream& in)
{
    EnergyConsumer::deserialize(in);
    const double readDurability = readFinite<double>(in);
    const float readTime = readFinite<float>(in);
    bool immune = false, readImpenetrable = false, readInvincible = false;
    in >> immune >> readImpenetrable >> readInvincible;
    const double factor = readFinite<double>(in);
    const ResistanceValues readValues = readResistance(in);

    durability = readDurability;
    timeSinceLastHit = readTime;
    immuneToDeactivation = immune;
    impenetrable = readImpenetrable;
    invincible = readInvincible;
    maxDurabilityFactor = factor;
    applyResistance(resistance, readValues);
}

void Shield::writeUpdate(IOutDataStream& out) const
{
    EnergyConsumer::writeUpdate(out);
    out << timeSinceLastHit;
    out << uint32_t(hits.size());
    for (const ShieldHitRecord& hit : hits)
        out << hit.location.x << hit.location.y << hit.location.z << hit.inflictor;
    out << deactivationCharge << deactivationTime;
    out << immuneToDeactivation << impenetrable << invincible << maxDurabilityFactor;
    writeResistance(out, resistance);
    out << durability << baseMaxDurability;
}

void Shield::readUpdate(IInDataStream& in)
{
    EnergyConsumer::readUpdate(in);
    const float oldDeactivationTime = deactivationTime;
    const double old = durability;

    const float readTime = readFinite<float>(in);
    uint32_t count = 0;
    in >> count;
    if (count > in.remaining() / hitBytes)
        throw std::runtime_error("shield stream claims more hits than it holds");
    std::vector<ShieldHitRecord> readHits;
    readHits.reserve(count);
    for (uint32_t i = 0; i < count; ++i)
    {
        ShieldHitRecord hit;
        hit.location.x = readFinite<float>(in);
        hit.location.y = readFinite<float>(in);
        hit.location.z = readFinite<float>(in);
        in >> hit.inflictor;
        // The form carries no damage type.
        hit.type = DamageType::None;
        readHits.push_back(hit);
    }
    const float charge = readFinite<float>(in);
    const float readDeactivation = readFinite<float>(in);
    bool immune = false, readImpenetrable = false, readInvincible = false;
    in >> immune >> readImpenetrable >> readInvincible;
    const double factor = readFinite<double>(in);
    const ResistanceValues readValues = readResistance(in);
    const double readDurability = readFinite<double>(in);
    const double readBase = readFinite<double>(in);

    timeSinceLastHit = readTime;
    hits = std::move(readHits);
    deactivationCharge = charge;
    deactivationTime = readDeactivation;
    immuneToDeactivation = immune;
    impenetrable = readImpenetrable;
    invincible = readInvincible;
    maxDurabilityFactor = factor;
    applyResistance(resistance, readValues);

    setDurability(readDurability);
    setBaseMaxDurability(readBase);

    if (!hits.empty() && old > readDurability)
    {
        const float share = float((old - readDurability) / double(hits.size()));
        for (const ShieldHitRecord& hit : hits)
            notifyDamaged(share, hit.type, hit.location, hit.inflictor);
    }
    if (oldDeactivationTime == 0.0f && deactivationTime > 0.0f)
        notifyDeactivate();
}

void Shield::toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const
{
    EnergyConsumer::toDataTable(table, row, entityIndex);
    row.set("durability", durability);
    row.set("time_since_last_hit", timeSinceLastHit);
    row.set("immune_to_deactivation", immuneToDeactivation);
    row.set("impenetrable", impenetrable);
    row.set("invincible", invincible);
    row.set("max_durability_factor", maxDurabilityFactor);
    if (resistance)
    {
        row.set("has_resistance", true);
        row.set("resistance_type", int(static_cast<int32_t>(resistance->type)));
        row.set("resistance_factor", resistance->factor);
    }
}

void Shield::fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex)
{
    EnergyConsumer::fromDataTable(table, row, entityIndex);
    durability = finiteColumn(row, "durability", 0.0);
    timeSinceLastHit = finiteColumn(row, "time_since_last_hit", 0.0f);
    immuneToDeactivation = row.get("immune_to_deactivation", false);
    impenetrable = row.get("impenetrable", false);
    invincible = row.get("invincible", false);
    maxDurabilityFactor = finiteColumn(row, "max_durability_factor", 1.0);
    resistance.reset();
    if (row.get("has_resistance", false))
    {
        const int type = row.get("resistance_type", -1);
        const float factor = finiteColumn(row, "resistance_factor", 0.0f);
        resistance = std::make_shared<ShieldResistance>(ShieldResistance{static_cast<DamageType>(type), factor});
    }
}

void Shield::connect()
{
    Entity* entity = getEntity();
    if (Plan* plan = entity->findComponent<Plan>())
        plan->addChangeReceiver(0, this);
    if (StatsBonuses* bonuses = entity->findComponent<StatsBonuses>())
        bonuses->registerChangeReceiver(this, 0);
}

void Shield::finishInitialization()
{
    if (startFull)
        setDurability(maxDurability);
}

void Shield::onSceneChanged(IScene*, IScene*)
{
    registerForUpdate();
}

void Shield::update(float timeStep)
{
    timeSinceLastHit += timeStep;
    hits.clear();
    deactivationCharge = std::max(deactivationCharge - timeStep / chargeDecaySeconds, 0.0f);

    const bool wasDeactivated = deactivationTime > 0.0f;
    deactivationTime -= timeStep;
    if (!(deactivationTime > 0.0f))
    {
        deactivationTime = 0.0f;
        if (wasDeactivated)
            notifyActivate();
    }

    const float delay = durability == 0.0 ? rechargeDelayWhenDown : rechargeDelayAfterHit;
    if (!(timeSinceLastHit > delay))
        return;

    const double e = getEnergyFactor();
    double direction = 0.0;
    if (e < 0.5)
        direction = -(1.0 - 2.0 * e);
    else if (e >= 1.0)
        direction = 2.0 * (e - 0.5);
    if (direction == 0.0 || invincible)
        return;

    // A recharge time of 0 (bonuses may bring it there) fills or empties at once.
    double target = direction > 0.0 ? maxDurability : 0.0;
    if (rechargeTime > 0.0f)
        target = durability + maxDurability / double(rechargeTime) * direction * double(timeStep);
    // A drain is no hit: the hit timer keeps running, so the drain goes on.
    const float sinceHit = timeSinceLastHit;
    setDurability(target);
    timeSinceLastHit = sinceHit;
}

Shield* Shield::clone() const
{
    return new Shield(*this);
}

std::string Shield::getDisplayName() const
{
    return "Shields"_t;
}

std::string Shield::getIconPath() const
{
    return "data/textures/icons/shield.png";
}

int Shield::getDefaultPriority() const
{
    return 2;
}

void Shield::prepareForKind(DescriptorKind kind)
{
    if (kind == DescriptorKind::ship || kind == DescriptorKind::station || kind == DescriptorKind::fighter)
        startFull = true;
}

void Shield::onPlanChanged(Plan&, bool)
{
}

void Shield::onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket&)
{
    const std::shared_ptr<const BlockStatistics> statistics = plan.getStatistics();
    setBaseMaxDurability(statistics ? statistics->shieldDurability : 0.0);
    requiredEnergy = statistics ? statistics->getBlockEnergyDrain(generatorBlockType) : 0.0;

    std::shared_ptr<const ::BspTree<int>> tree;
    if (BspTree* component = getEntity()->findComponent<BspTree>())
        tree = component->getTree();
    startShapeWork(std::move(tree));
}

void Shield::onStatsBonusesChanged(StatsBonuses&)
{
    recomputeMaximum();
    clampDurability();
}

} // namespace cp
