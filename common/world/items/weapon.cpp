#include "common/world/items/weapon.h"

#include "common/components/combat/weapons.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/entity.h"
#include "common/entity/iscene.h"
#include "common/util/math/color.h"
#include "common/util/math/ray.h"
#include "common/util/random.h"
#include "common/world/items/beam.h"
#include "common/world/items/projectile.h"

#include <glm/geometric.hpp>

#include <algorithm>
#include <mutex>

namespace
{

constexpr uint8_t projectileKind = 0;
constexpr uint8_t beamKind = 1;

glm::vec3 normalizedOrZero(const glm::vec3& v)
{
    const float length = glm::length(v);
    return length > 0.0f ? v / length : glm::vec3(0.0f);
}

} // namespace

ShotContainer::ShotContainer()
{
    setProjectile(Projectile());
}

ShotContainer::ShotContainer(const ShotContainer& other)
{
    if (other.beam)
        setBeam(*other.beam);
    else if (other.projectile)
        setProjectile(*other.projectile);
}

ShotContainer& ShotContainer::operator=(const ShotContainer& other)
{
    if (this == &other)
        return *this;
    if (other.beam)
        setBeam(*other.beam);
    if (other.projectile)
        setProjectile(*other.projectile);
    return *this;
}

ShotContainer::~ShotContainer() = default;

void ShotContainer::setProjectile(const Projectile& value)
{
    auto copy = std::make_unique<Projectile>(value);
    projectile = copy.get();
    beam = nullptr;
    shot = copy.get();
    owned = std::move(copy);
}

void ShotContainer::setBeam(const Beam& value)
{
    auto copy = std::make_unique<Beam>(value);
    beam = copy.get();
    projectile = nullptr;
    shot = copy.get();
    owned = std::move(copy);
}

Weapon::Weapon(cp::Weapons* owner) : owner(owner)
{
}

void Weapon::updateTransform()
{
    Matrix local;
    local.setPosition(localPosition);
    matrix = local * owner->getWeaponsTransform();
}

void Weapon::fire(const Color& color, float damageFactor)
{
    fire(shotPosition, color, damageFactor);
}

void Weapon::fire(const glm::vec3& point, const Color& color, float damageFactor)
{
    const glm::vec3 origin = matrix.transformCoord(point);
    const glm::vec3 look = matrix.getLook();
    if (!owner->isLineOfFireFree(Ray(origin + look, look * reach)))
        return;
    const glm::vec3 velocity(owner->getVelocity());
    for (int32_t i = 0; i < shots; ++i)
        fireShot(origin, look, velocity, color, damageFactor);
}

void Weapon::fireShot(const glm::vec3& origin, const glm::vec3& direction, const glm::vec3& velocity,
                      const Color& color, float damageFactor)
{
    IScene* scene = owner->getScene();
    if (!scene) // shots live in a scene; without one nothing leaves
        return;
    const ut::uuid targetId = owner->getTarget();
    Entity* targetEntity = nullptr;
    bool targetLookedUp = false;

    Shot* fired = nullptr;
    if (shot.projectile)
    {
        Projectile* projectile = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(scene->getMutex());
            projectile = scene->createProjectile();
        }
        *projectile = *shot.projectile;
        if (color.toInt() != 0)
            projectile->color = color;
        if (seeker)
            projectile->target = targetId;
        if (projectile->hasProperty(Shot::TimedDestruction))
        {
            targetEntity = scene->getEntity(targetId);
            targetLookedUp = true;
            if (targetEntity && projectile->velocity != 0.0f)
                projectile->maxTime = std::min(
                    projectile->maxTime, glm::length(targetEntity->getTranslation() - origin) / projectile->velocity);
        }
        fired = projectile;
    }
    else if (shot.beam)
    {
        Beam* beam = nullptr;
        {
            std::lock_guard<std::recursive_mutex> lock(scene->getMutex());
            beam = scene->createBeam();
        }
        *beam = *shot.beam;
        if (color.toInt() != 0)
        {
            beam->outerColor = color;
            beam->innerColor = Color(255, 255, 255, 255);
        }
        if (continuous)
            beam->shape = 0;
        fired = beam;
    }
    else
        return;

    if (fired->hasProperty(Shot::Damage))
        fired->setFloatProperty(Shot::Damage,
                                fired->getPropertyValue(Shot::Damage) * owner->getDamageMultiplier() * damageFactor);
    if (int32_t(fired->getProperty(Shot::BlockPenetration)) > 1)
        fired->setFloatProperty(Shot::Damage, fired->getPropertyValue(Shot::Damage) * 0.25f);

    Random& random = ut::random();
    fired->position = origin;
    fired->direction = normalizedOrZero(direction + 0.5f * (1.0f - accuracy) * random.getDirection());
    fired->craft = owner->getShooter();
    fired->collisionException = owner->getCollisionException();
    fired->faction = owner->getFactionIndex();
    if (random.test(shieldPenetration))
        fired->setIntProperty(Shot::ShieldPenetration, 1);
    if (recoil > 0.0f)
        fired->setFloatProperty(Shot::Recoil, recoil);

    Entity* entity = owner->getEntity();
    if (entity && entity->isPlayerOwned() && !owner->isManuallyControlled())
    {
        fired->playerFired = true;
        if (!targetLookedUp)
            targetEntity = scene->getEntity(targetId);
        if (targetEntity)
            fired->targetFaction = targetEntity->getFactionIndex();
    }

    if (auto* projectile = dynamic_cast<Projectile*>(fired))
    {
        const float speed = projectile->velocity;
        const glm::vec3 w = speed * projectile->direction + velocity;
        projectile->direction = normalizedOrZero(w);
        projectile->velocity = std::min(2.0f * speed, glm::length(w));
    }

    owner->notifyShotFired(*this, *fired);
}

float Weapon::getDPS() const
{
    return (1.0f / fireDelay) * float(shots) * shot.shot->getPropertyValue(Shot::Damage);
}

bool Weapon::isArmed() const
{
    const Shot& s = *shot.shot;
    if (s.getPropertyValue(Shot::Damage) == 0.0f)
        return false;
    for (uint32_t kind : {Shot::MiningRefinedEfficiency, Shot::MiningMetalRefinedEfficiency, Shot::MiningRawEfficiency,
                          Shot::MiningMetalRawEfficiency, Shot::HullRepair})
        if (s.getPropertyValue(kind) > 0.0f)
            return false;
    return !(s.getPropertyValue(Shot::ShieldRepair) > 0.0f);
}

void Weapon::serialize(IOutDataStream& out) const
{
    out << material << rarity << tech << localPosition << shotPosition << fireDelay << reach << accuracy << recoil
        << shieldPenetration << shots << appearance << visualSeed << continuous << seeker << icon << name << prefix
        << sound;
    if (shot.beam)
    {
        out << beamKind;
        shot.beam->serialize(out);
    }
    else
    {
        out << projectileKind;
        shot.projectile->serialize(out);
    }
}

void Weapon::deserialize(IInDataStream& in)
{
    in >> material >> rarity >> tech >> localPosition >> shotPosition >> fireDelay >> reach >> accuracy >> recoil >>
        shieldPenetration >> shots >> appearance >> visualSeed >> continuous >> seeker >> icon >> name >> prefix >>
        sound;
    uint8_t kind = 0;
    in >> kind;
    if (kind == projectileKind)
    {
        Projectile read;
        read.deserialize(in);
        shot.setProjectile(read);
    }
    else if (kind == beamKind)
    {
        Beam read;
        read.deserialize(in);
        shot.setBeam(read);
    }
}

void Weapon::toTable(const DataRow& row) const
{
    row.set<int>("material", material.value());
    row.set<int>("rarity", rarity.toInt());
    row.set<int>("tech", tech);
    row.set<glm::vec3>("local_position", localPosition);
    row.set<glm::vec3>("shot_position", shotPosition);
    row.set<float>("fire_delay", fireDelay);
    row.set<float>("reach", reach);
    row.set<float>("accuracy", accuracy);
    row.set<float>("recoil", recoil);
    row.set<float>("shield_penetration", shieldPenetration);
    row.set<int>("shots", shots);
    row.set<int>("appearance", appearance);
    row.set<int>("visual_seed", visualSeed);
    row.set<bool>("continuous", continuous);
    row.set<bool>("seeker", seeker);
    row.set<std::string>("icon", icon);
    row.set<std::string>("name", name);
    row.set<std::string>("prefix", prefix);
    row.set<std::string>("sound", sound);
    row.set<int>("shot_type", shot.beam ? beamKind : projectileKind);
    shot.shot->toTable(row);
}

void Weapon::fromTable(const DataRow& row)
{
    material = Material(row.get<int>("material", 0));
    rarity = Rarity(row.get<int>("rarity", -1));
    tech = row.get<int>("tech", 1);
    localPosition = row.get<glm::vec3>("local_position", glm::vec3(0.0f));
    shotPosition = row.get<glm::vec3>("shot_position", glm::vec3(0.0f));
    fireDelay = row.get<float>("fire_delay", 1.0f);
    reach = row.get<float>("reach", 0.0f);
    accuracy = row.get<float>("accuracy", 1.0f);
    recoil = row.get<float>("recoil", 0.0f);
    shieldPenetration = row.get<float>("shield_penetration", 0.0f);
    shots = row.get<int>("shots", 1);
    appearance = row.get<int>("appearance", 0);
    visualSeed = row.get<int>("visual_seed", 0);
    continuous = row.get<bool>("continuous", false);
    seeker = row.get<bool>("seeker", false);
    row.get("icon", icon, "");
    row.get("name", name, "");
    row.get("prefix", prefix, "");
    row.get("sound", sound, "");
    const int kind = row.get<int>("shot_type", projectileKind);
    if (kind == projectileKind)
    {
        Projectile read;
        read.fromTable(row);
        shot.setProjectile(read);
    }
    else if (kind == beamKind)
    {
        Beam read;
        read.fromTable(row);
        shot.setBeam(read);
    }
}
