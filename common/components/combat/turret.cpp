#include "common/components/combat/turret.h"

#include "common/components/combat/damagemultiplier.h"
#include "common/components/combat/turretai.h"
#include "common/components/combat/turretbases.h"
#include "common/components/combat/turrets.h"
#include "common/components/spatial/intersection.h"
#include "common/components/spatial/localpositioner.h"
#include "common/components/spatial/position.h"
#include "common/components/systems/controlunit.h"
#include "common/components/systems/energysystem.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/asleep.h"
#include "common/entity/entity.h"
#include "common/entity/owner.h"
#include "common/entity/plan/blockplanitem.h"
#include "common/entity/plan/plan.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/math/ray.h"
#include "common/world/items/turretdesign.h"

#include <glm/geometric.hpp>

#include <cmath>

namespace cp
{

namespace
{

// Pitch -pi/2 points the gun along the mount's up axis.
constexpr float lowestPitch = -1.5707964f;
constexpr float highestPitch = 0.2f;
// Below this error (radians) the turning slows down in proportion.
constexpr float slowTurnAngle = 0.15f;
// Cosine of the error up to which the gun counts as aligned.
constexpr float alignedCosine = 0.999f;
// A block of this type holds its turret fixed.
constexpr int fixingBlockType = 12;

// The angle between the axis +z and the projection (a, z), and whether it is
// small enough to count as aligned; pi/2 for a zero projection.
float axisError(float a, float z, bool& alignedOnAxis)
{
    const float lengthSquared = a * a + z * z;
    if (lengthSquared == 0.0f)
    {
        alignedOnAxis = false;
        return float(M_PI) / 2.0f;
    }
    const float cosine = std::clamp(z / std::sqrt(lengthSquared), -1.0f, 1.0f);
    alignedOnAxis = cosine >= alignedCosine;
    return std::acos(cosine);
}

float turnStep(float step, float error)
{
    return error < slowTurnAngle ? step * error / slowTurnAngle : step;
}

} // namespace

Turret::Turret(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

Turret::Turret(const Turret& other)
    : BaseComponent(other), Weapons::IWeaponsHolder(other), turretAI(other.turretAI), position(other.position),
      weapons(other.weapons), part(other.part), group(other.group), size(other.size), turnSpeed(other.turnSpeed),
      automatic(other.automatic), coaxial(other.coaxial), usedSlots(other.usedSlots), fixed(other.fixed),
      aligned(other.aligned), anglesChanged(other.anglesChanged), positionChanged(other.positionChanged),
      pitchTransform(other.pitchTransform), yawTransform(other.yawTransform), barrelOffset(other.barrelOffset),
      localTransform(other.localTransform), weaponsTransform(other.weaponsTransform), pitch(other.pitch),
      yaw(other.yaw), manned(other.manned), selected(other.selected), favorite(other.favorite), trash(other.trash)
{
}

void Turret::serialize(IOutDataStream& out) const
{
    out << part << size << turnSpeed << group << selected << automatic << coaxial << usedSlots << favorite << trash;
}

void Turret::deserialize(IInDataStream& in)
{
    in >> part >> size >> turnSpeed >> group >> selected >> automatic >> coaxial >> usedSlots >> favorite >> trash;
    anglesChanged = true;
}

void Turret::writeUpdate(IOutDataStream& out) const
{
    out << pitch << yaw << group << selected;
}

void Turret::readUpdate(IInDataStream& in)
{
    in >> pitch >> yaw >> group >> selected;
    anglesChanged = true;
}

void Turret::toDataTable(DataTable&, const DataRow& row, const ut::uuid&) const
{
    row.set<int>("part", part);
    row.set<float>("size", size);
    row.set<float>("turn_speed", turnSpeed);
    row.set<int>("group", group);
    row.set<bool>("selected", selected);
    row.set<bool>("automatic", automatic);
    row.set<bool>("coaxial", coaxial);
    row.set<int>("used_slots", usedSlots);
    row.set<bool>("favorite", favorite);
    row.set<bool>("trash", trash);
}

void Turret::fromDataTable(DataTable&, const DataRow& row, const ut::uuid&)
{
    part = row.get<int>("part", -1);
    size = row.get<float>("size", 0.5f);
    turnSpeed = row.get<float>("turn_speed", 1.0f);
    group = row.get<int>("group", 0);
    selected = row.get<bool>("selected", true);
    automatic = row.get<bool>("automatic", false);
    coaxial = row.get<bool>("coaxial", false);
    usedSlots = row.get<int>("used_slots", 1);
    favorite = row.get<bool>("favorite", false);
    trash = row.get<bool>("trash", false);
    anglesChanged = true;
}

void Turret::connect()
{
    Entity* entity = getEntity();
    position = entity->findComponent<Position>();
    turretAI = entity->findComponent<TurretAI>();
    weapons = entity->findComponent<Weapons>();
}

void Turret::initialize()
{
    anglesChanged = true;
    positionChanged = true;
    barrelOffset = translate(glm::vec3(0.0f, 0.6f * size, 0.0f));
    if (coaxial)
    {
        pitch = lowestPitch;
        yaw = 0.0f;
    }
}

void Turret::postInitialize()
{
    weapons->setHolder(this);
}

void Turret::onSceneChanged(IScene*, IScene*)
{
    registerForUpdate();
}

Entity* Turret::getParent() const
{
    Entity* entity = getEntity();
    return entity ? entity->getParent() : nullptr;
}

bool Turret::computeFixed(const Entity* parent) const
{
    if (coaxial)
        return true;
    const BlockPlanItem* block = parent ? parent->getBlock(part) : nullptr;
    return block && block->block.getBlockTypeNumber() == fixingBlockType;
}

void Turret::setPart(int32_t value)
{
    part = value;
    refreshFixed();
}

bool Turret::refreshFixed()
{
    fixed = computeFixed(getParent());
    return fixed;
}

void Turret::update(float timeStep)
{
    aligned = false;
    Entity* parent = getParent();
    if (!parent || !turretAI)
        return;
    fixed = computeFixed(parent);
    const Asleep* asleep = parent->findComponent<Asleep>();
    positionChanged = positionChanged || !(asleep && asleep->getState() == Asleep::Sleeping);

    bool request = false;
    if (manned)
    {
        if (!fixed)
            turnTowardsTarget(timeStep);
        else if (coaxial)
            alignCoaxial();
        else if (pitch != 0.0f || yaw != 0.0f)
        {
            pitch = 0.0f;
            yaw = 0.0f;
            anglesChanged = true;
        }
        if (selected)
            request = turretAI->shouldFire();
    }
    weapons->setFiring(request);
}

void Turret::turnTowardsTarget(float timeStep)
{
    const glm::vec3 aim = turretAI->getAimPoint();
    const glm::vec3 local = getWeaponsTransform().getInverse().transformCoord(aim);
    bool pitchAligned = false;
    bool yawAligned = false;
    const float pitchError = axisError(local.y, local.z, pitchAligned);
    const float yawError = axisError(local.x, local.z, yawAligned);
    aligned = pitchAligned && yawAligned;

    const float step = turnSpeed * timeStep;
    const float pitchStep = turnStep(step, pitchError);
    const float yawStep = turnStep(step, yawError);
    const float newPitch = local.y > 0.0f ? pitch - pitchStep : pitch + pitchStep;
    yaw = local.x < 0.0f ? yaw - yawStep : yaw + yawStep;
    anglesChanged = true;
    // Not above the lowest pitch, or not a number: the lowest pitch.
    pitch = newPitch > lowestPitch ? std::min(newPitch, highestPitch) : lowestPitch;
}

void Turret::alignCoaxial()
{
    Matrix neutralPitch, neutralYaw, neutralLocal;
    buildTransforms(0.0f, 0.0f, neutralPitch, neutralYaw, neutralLocal);
    const Matrix world = neutralLocal * getEntity()->getOrientation();
    const glm::vec3 direction = ut::safeNormalize(world.getInverse().transformCoord(turretAI->getAimPoint()));
    if (direction != glm::vec3(0.0f) && direction.y > 0.9999f)
    {
        const TurretDesign* design = getDesign();
        const Matrix offset = design ? translate(design->barrel.position - design->body.position) : barrelOffset;
        localTransform = MatrixLookUp(direction, glm::vec3(0.0f, 0.0f, -1.0f)) * offset;
        updateEntityPlacement();
        weaponsTransform = localTransform * getEntity()->getOrientation();
        anglesChanged = false;
        positionChanged = false;
        return;
    }
    pitch = lowestPitch;
    yaw = 0.0f;
    anglesChanged = true;
}

void Turret::buildTransforms(float pitchAngle, float yawAngle, Matrix& pitchOut, Matrix& yawOut,
                             Matrix& localOut) const
{
    pitchOut = rotate(pitchAngle, glm::vec3(1.0f, 0.0f, 0.0f));
    if (const TurretDesign* design = getDesign())
    {
        yawOut = rotate(yawAngle, glm::vec3(0.0f, 1.0f, 0.0f)) * translate(design->body.position);
        localOut = pitchOut * translate(design->barrel.position - design->body.position) * yawOut;
    }
    else
    {
        yawOut = rotate(yawAngle, glm::vec3(0.0f, 1.0f, 0.0f));
        localOut = pitchOut * yawOut * barrelOffset;
    }
}

void Turret::updateEntityPlacement()
{
    if (LocalPositioner* positioner = getEntity()->findComponent<LocalPositioner>())
        positioner->updatePlacement();
}

void Turret::refreshTransforms()
{
    if (anglesChanged)
    {
        updateEntityPlacement();
        buildTransforms(pitch, yaw, pitchTransform, yawTransform, localTransform);
        weaponsTransform = localTransform * getEntity()->getOrientation();
        anglesChanged = false;
        positionChanged = false;
    }
    else if (positionChanged)
    {
        updateEntityPlacement();
        weaponsTransform = localTransform * getEntity()->getOrientation();
        positionChanged = false;
    }
}

const Matrix& Turret::getWeaponsTransform()
{
    refreshTransforms();
    return weaponsTransform;
}

const Matrix& Turret::getPitchTransform()
{
    refreshTransforms();
    return pitchTransform;
}

const Matrix& Turret::getYawTransform()
{
    refreshTransforms();
    return yawTransform;
}

const Matrix& Turret::getBarrelOffset()
{
    refreshTransforms();
    return barrelOffset;
}

void Turret::setOrientation(float newPitch, float newYaw, bool isAligned)
{
    pitch = newPitch;
    yaw = newYaw;
    aligned = isAligned;
    anglesChanged = true;
}

bool Turret::canShoot()
{
    if (fixed)
        return true;
    const Matrix& transform = getWeaponsTransform();
    const float reach = weapons ? weapons->getSummary().reach : 0.0f;
    return isLineOfFireFree(Ray(transform.getPosition(), transform.getLook() * reach));
}

bool Turret::isLineOfFireFree(const Ray& ray)
{
    if (fixed)
        return true;
    const Entity* parent = getParent();
    const Intersection* intersection = parent ? parent->findComponent<Intersection>() : nullptr;
    // A turret does not fire through its own craft.
    return !intersection || !intersection->intersectsRay(ray);
}

ut::uuid Turret::getShooter()
{
    const Entity* parent = getParent();
    return fixed || !parent ? ut::uuid() : parent->getIndex();
}

ut::uuid Turret::getCollisionException()
{
    const Entity* parent = getParent();
    return parent ? parent->getIndex() : ut::uuid();
}

int32_t Turret::getFactionIndex()
{
    const Entity* parent = getParent();
    const Owner* owner = parent ? parent->findComponent<Owner>() : nullptr;
    return owner ? owner->getFactionIndex() : -1;
}

bool Turret::hasEnergy(double amount)
{
    Entity* parent = getParent();
    if (!parent)
        return false;
    if (parent->isAIOwned())
        return true;
    EnergySystem* energy = parent->findComponent<EnergySystem>();
    if (!energy)
        return false;
    if (const Turrets* turrets = parent->findComponent<Turrets>(); turrets && !turrets->isEnabled())
        return false;
    // Sibling turrets draw from the same store in parallel updates.
    UT_TIMED_LOCK(guard, parent->getMutex());
    return amount <= energy->getAvailableEnergy();
}

void Turret::consumeEnergy(double amount)
{
    Entity* parent = getParent();
    EnergySystem* energy = parent ? parent->findComponent<EnergySystem>() : nullptr;
    if (!energy)
        return;
    UT_TIMED_LOCK(guard, parent->getMutex());
    energy->removeEnergy(amount);
}

glm::dvec3 Turret::getVelocity()
{
    const Entity* parent = getParent();
    return parent ? parent->getPreciseVelocity() : glm::dvec3(0.0);
}

ut::uuid Turret::getTarget()
{
    if (turretAI && turretAI->isAutonomous())
        return turretAI->getTargetId();
    const Entity* parent = getParent();
    const ControlUnit* unit = parent ? parent->findComponent<ControlUnit>() : nullptr;
    if (!unit)
        return ut::uuid();
    // A group outside 0 to 9 is no group: the pilot's seat answers.
    const bool known = group >= 0 && group < ControlUnit::NumGroups;
    return unit->getSelectedObjectId(known ? unit->getSeatByWeaponGroup(group) : 0);
}

bool Turret::hasPilot()
{
    const Entity* parent = getParent();
    return parent && parent->hasPilot();
}

bool Turret::isManuallyControlled()
{
    if (turretAI && turretAI->isAutonomous())
        return false;
    return hasPilot();
}

float Turret::getDamageMultiplier()
{
    const Entity* parent = getParent();
    const DamageMultiplier* multiplier = parent ? parent->findComponent<DamageMultiplier>() : nullptr;
    return multiplier ? multiplier->getFactor() : 1.0f;
}

TurretDesign* Turret::getDesign() const
{
    const Entity* parent = getParent();
    const TurretBases* bases = parent ? parent->findComponent<TurretBases>() : nullptr;
    TurretDesign* design = bases ? bases->getDesign(part) : nullptr;
    return design && !design->empty() ? design : nullptr;
}

float Turret::getEffectiveSize() const
{
    const TurretDesign* design = getDesign();
    return design ? std::max(design->size, size) : size;
}

float Turret::getBoundingRadius() const
{
    const TurretDesign* design = getDesign();
    return design ? std::max(size, 4.5f * design->size) : size;
}

std::pair<ShapedBox, Matrix> Turret::getPlacementVolume() const
{
    const LocalPositioner* positioner = getEntity()->getComponent<LocalPositioner>();
    const float edge = getEffectiveSize();
    const Box box = Box::fromCorners(glm::vec3(-edge / 2.0f, 0.0f, -edge / 2.0f), glm::vec3(edge / 2.0f, edge, edge / 2.0f));
    return {ShapedBox(box), positioner->localMatrix};
}

ShapedBox Turret::getBoxInParent() const
{
    const LocalPositioner* positioner = getEntity()->getComponent<LocalPositioner>();
    const float edge = getEffectiveSize();
    const Matrix& local = positioner->localMatrix;
    const glm::vec3 center = local.getPosition() + local.getUp() * (edge / 2.0f);
    const glm::vec3 half(edge / 2.0f);
    return ShapedBox(Box::fromCorners(center - half, center + half));
}

void Turret::notifyDestroyed()
{
    destroyedReceivers.notify([this](DestroyedCallbackReceiver& receiver) { receiver.onTurretDestroyed(*this); });
}

void Turret::notifyRemoved()
{
    destroyedReceivers.notify([this](DestroyedCallbackReceiver& receiver) { receiver.onTurretRemoved(*this); });
}

} // namespace cp
