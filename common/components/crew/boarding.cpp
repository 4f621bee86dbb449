#include "common/components/crew/boarding.h"

#include "common/components/combat/damagesource.h"
#include "common/components/combat/damagetype.h"
#include "common/components/combat/durability.h"
#include "common/components/crew/cargobay.h"
#include "common/components/crew/crew.h"
#include "common/data/database.h"
#include "common/data/datastream.h"
#include "common/data/datatable.h"
#include "common/entity/blockstatistics.h"
#include "common/entity/entity.h"
#include "common/entity/entitytype.h"
#include "common/entity/ifaction.h"
#include "common/entity/igamecontext.h"
#include "common/entity/iscene.h"
#include "common/entity/name.h"
#include "common/entity/owner.h"
#include "common/entity/plan/plan.h"
#include "common/entity/plan/planstatsworkpacket.h"
#include "common/entity/scripts.h"
#include "common/entity/statsbonuses.h"
#include "common/entity/title.h"
#include "common/util/numbers.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/namedformat.h"
#include "common/util/random.h"
#include "common/world/items/material.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace cp
{

namespace
{

constexpr float boarderHealth = 250.0f;
constexpr float weaponDamage = 20.0f;
constexpr float weaponHealth = 160.0f;
constexpr int32_t defenseWeaponsStat = 23;
constexpr int32_t stationType = 3;
constexpr int32_t shipType = 1;
constexpr uint64_t boarderEntryBytes = 8;

const std::vector<int32_t> stages[] = {
    {CrewProfession::Security, CrewProfession::Attacker},
    {CrewProfession::None, CrewProfession::Engine, CrewProfession::Gunner, CrewProfession::Miner,
     CrewProfession::Repair, CrewProfession::Pilot, CrewProfession::Sergeant, CrewProfession::Lieutenant,
     CrewProfession::Commander, CrewProfession::General, CrewProfession::Captain},
};

std::mutex lookupMutex;
Boarding::GoodLookup goodLookup = [](const std::string&) { return std::optional<TradingGood>(); };
Boarding::RichnessLookup richnessLookup = [](int, int) { return 1.0; };

float boarderDamage(int32_t level)
{
    return level == 3 ? 100.0f : level == 2 ? 75.0f : 50.0f;
}

float defenderDamage(int32_t profession, int32_t level)
{
    const int l = level == 2 || level == 3 ? level : 1;
    switch (profession)
    {
    case CrewProfession::None:
    case CrewProfession::Engine:
    case CrewProfession::Gunner:
    case CrewProfession::Miner:
    case CrewProfession::Repair:
    case CrewProfession::Pilot:
    case CrewProfession::Sergeant:
    case CrewProfession::Lieutenant:
        return 1.0f;
    case CrewProfession::Security: return l == 3 ? 60.0f : l == 2 ? 45.0f : 30.0f;
    case CrewProfession::Attacker: return l == 3 ? 50.0f : l == 2 ? 37.5f : 25.0f;
    case CrewProfession::Commander:
    case CrewProfession::General:
        return 10.0f;
    case CrewProfession::Captain: return 20.0f;
    default: return 0.0f;
    }
}

float defenderHealth(int32_t profession)
{
    switch (profession)
    {
    case CrewProfession::Security: return 300.0f;
    case CrewProfession::Attacker: return 250.0f;
    case CrewProfession::Commander:
    case CrewProfession::General:
        return 3000.0f;
    case CrewProfession::Captain: return 5000.0f;
    default: return CrewProfession::isValid(profession) ? 40.0f : 0.0f;
    }
}

int32_t stageMembers(const Crew& crew, const std::vector<int32_t>& stage)
{
    int64_t sum = 0;
    for (const int32_t profession : stage)
        sum += crew.getMembersByProfession(profession);
    return int32_t(std::clamp<int64_t>(sum, 0, INT32_MAX));
}

// Damage or health of the first n defenders of the crew's first stage with members.
float crewDefenders(const Crew& crew, uint32_t n, bool power)
{
    for (const auto& stage : stages)
    {
        if (stageMembers(crew, stage) == 0)
            continue;
        float sum = 0.0f;
        uint32_t taken = 0;
        for (const int32_t profession : stage)
            for (const auto& [kind, amount] : crew.getMembersOfProfession(profession))
            {
                const uint32_t take = std::min<uint32_t>(uint32_t(std::max(amount, 0)), n - taken);
                sum += float(take) * (power ? defenderDamage(profession, kind.level) : defenderHealth(profession));
                taken += take;
                if (taken == n)
                    return sum;
            }
        return sum;
    }
    return 0.0f;
}

// The craft's name as a literal argument of a fixed sender text.
ut::Localization::NamedFormat nameSender(const std::string& name)
{
    return ut::Localization::NamedFormat("${name}", {{"name", ut::PluralForm(name, "", 0)}});
}

} // namespace

void Boarding::setGoodLookup(GoodLookup lookup)
{
    std::lock_guard lock(lookupMutex);
    goodLookup = std::move(lookup);
}

void Boarding::setRichnessLookup(RichnessLookup lookup)
{
    std::lock_guard lock(lookupMutex);
    richnessLookup = std::move(lookup);
}

Boarding::Boarding(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

Boarding::Boarding(const Boarding& other)
    : BaseComponent(other), PlanChangeCallbackReceiver(other), valueFactor(other.valueFactor),
      minValueFactor(other.minValueFactor), valueFactorHullScale(other.valueFactorHullScale),
      minFightingUnits(other.minFightingUnits), canBeBoarded(other.canBeBoarded), defenseLevel(other.defenseLevel),
      aiDefenseWeapons(other.aiDefenseWeapons), aiSecurityCrew(other.aiSecurityCrew), craftValue(other.craftValue),
      boardingFaction(other.boardingFaction), boarders(other.boarders), updateTimer(other.updateTimer),
      foughtRounds(other.foughtRounds), fighting(other.fighting), undealtDamageBoarders(other.undealtDamageBoarders),
      undealtDamageDefenders(other.undealtDamageDefenders), cargoLossCarry(other.cargoLossCarry),
      defenseWeaponsCurrentAttack(other.defenseWeaponsCurrentAttack), diedAttackers(other.diedAttackers),
      crewDefenseAdded(other.crewDefenseAdded), ownerFaction(other.ownerFaction), ownerAlliance(other.ownerAlliance),
      ownerGroup(other.ownerGroup), arrivingBoarders(other.arrivingBoarders)
{
}

void Boarding::registerCallbackReceiver(CallbackReceiver* receiver, int32_t priority)
{
    callbackReceivers.add(receiver, priority);
}

namespace
{

// The alliance and the group of an entity's owner; no alliance and no group
// are 0 and -1.
void ownerTies(const Entity& entity, int32_t& alliance, int32_t& group)
{
    alliance = 0;
    group = -1;
    const auto* owner = entity.findComponent<Owner>();
    if (!owner)
        return;
    if (owner->isPlayerOwned())
    {
        if (const IPlayer* player = owner->getPlayer())
        {
            alliance = std::max(player->getAlliance(), 0);
            group = player->getGroupId() > 0 ? player->getGroupId() : -1;
        }
    }
    else if (owner->isAllianceOwned())
        alliance = owner->getFactionIndex();
}

} // namespace

void Boarding::refreshOwnerCache()
{
    ownerFaction = getEntity()->getFactionIndex();
    ownerTies(*getEntity(), ownerAlliance, ownerGroup);
}

bool Boarding::canBeBoardedBy(const Entity& boarder) const
{
    const int32_t faction = boarder.getFactionIndex();
    // Nobody takes a craft for no faction.
    if (faction <= 0 || !canBeBoarded)
        return false;
    if (boardingFaction != 0 && boardingFaction != faction)
        return false;
    if (!getEntity()->findComponent<Owner>() || faction == ownerFaction)
        return false;
    int32_t alliance = 0;
    int32_t group = -1;
    ownerTies(boarder, alliance, group);
    if (ownerAlliance != 0 && ownerAlliance == alliance)
        return false;
    if (ownerGroup != -1 && ownerGroup == group)
        return false;
    return true;
}

bool Boarding::addBoarders(const Entity& boarder, const Boarders& wave)
{
    if (!canBeBoardedBy(boarder))
        return false;
    boardingFaction = boarder.getFactionIndex();
    for (const auto& [level, amount] : wave)
        arrivingBoarders[level] = int32_t(std::clamp<int64_t>(int64_t(arrivingBoarders[level]) + amount, 0, INT32_MAX));
    return true;
}

void Boarding::connect()
{
    if (auto* plan = getEntity()->findComponent<Plan>())
        plan->addChangeReceiver(0, this);
}

void Boarding::onSceneChanged(IScene*, IScene* current)
{
    if (current)
        registerForUpdate();
}

void Boarding::update(float timeStep)
{
    refreshOwnerCache();
    Boarders wave;
    {
        // Fighters of other crafts add waves holding this entity's mutex.
        UT_TIMED_LOCK(guard, getEntity()->getMutex());
        wave.swap(arrivingBoarders);
    }
    if (!wave.empty())
        landBoarders(wave);
    updateFight(timeStep);
}

void Boarding::landBoarders(const Boarders& wave)
{
    bool newAttack = false;
    if (!fighting)
    {
        newAttack = true;
        fighting = true;
        updateTimer = 10.0f;
        foughtRounds = 0;
        Entity& craft = *getEntity();
        IScene* scene = getScene();
        IGameContext* context = scene ? scene->getGameContext() : nullptr;
        const IFaction* attacker = context ? context->getFaction(boardingFaction) : nullptr;
        IFaction* owner = context && ownerFaction != 0 ? context->getFaction(ownerFaction) : nullptr;
        if (owner && attacker)
        {
            const Coordinates sector = scene->getSectorCoordinates();
            const std::string x = std::to_string(sector.x);
            const std::string y = std::to_string(sector.y);
            if (const auto* name = craft.findComponent<Name>())
                owner->notify(ut::Localization::NamedFormat(), NotificationType(2),
                              "%1% is boarding your craft %2% in sector \\s(%3%:%4%)."_T,
                              {ut::PluralForm(attacker->getName(), "", 0), ut::PluralForm(name->getName(), "", 0),
                               ut::PluralForm(x, "", 0), ut::PluralForm(y, "", 0)});
            else
                owner->notify(ut::Localization::NamedFormat(), NotificationType(2),
                              "%1% is boarding one of your crafts in sector \\s(%2%:%3%)."_T,
                              {ut::PluralForm(attacker->getName(), "", 0), ut::PluralForm(x, "", 0),
                               ut::PluralForm(y, "", 0)});
        }
        const auto* bonuses = craft.findComponent<StatsBonuses>();
        defenseWeaponsCurrentAttack =
            bonuses ? std::max(0, ut::saturatingCast<int32_t>(bonuses->getBonusedValue(defenseWeaponsStat, 0.0f))) : 0;
        diedAttackers = 0;
        if (craft.isAIOwned())
            addAIDefense();
    }
    for (const auto& [level, amount] : wave)
        boarders[level] = int32_t(std::clamp<int64_t>(int64_t(boarders[level]) + amount, 0, INT32_MAX));
    undealtDamageBoarders = 0.0f;
    undealtDamageDefenders = 0.0f;
    callbackReceivers.notify([&](CallbackReceiver& r) { r.onBoardersLand(*this, boardingFaction, newAttack); });
    sendEvent(Landed, 0, 0, newAttack);
}

void Boarding::addAIDefense()
{
    if (aiDefenseWeapons >= 0)
        defenseWeaponsCurrentAttack = int32_t(std::min<int64_t>(int64_t(defenseWeaponsCurrentAttack) + aiDefenseWeapons, INT32_MAX));
    if (crewDefenseAdded)
        return;
    crewDefenseAdded = true;
    if (aiSecurityCrew >= 0)
        if (Crew* crew = getEntity()->findComponent<Crew>())
            crew->add(uint32_t(aiSecurityCrew), Crew::CrewMan(CrewProfession::Security, true, 1));
}

int32_t Boarding::totalBoarders() const
{
    int64_t sum = 0;
    for (const auto& [level, amount] : boarders)
        sum += amount;
    return int32_t(std::clamp<int64_t>(sum, 0, INT32_MAX));
}

void Boarding::updateFight(float timeStep)
{
    if (!fighting)
        return;
    updateTimer -= timeStep;
    if (updateTimer > 0.0f)
        return;
    ++foughtRounds;
    const uint32_t n = getFightingUnits();
    const float boarderDamage = getBoarderPower(n);
    const float defenderDamage = getDefenderPower(n);
    applyDamageToBoarders(defenderDamage, n);
    applyDamageToDefenders(boarderDamage, n);

    Entity& craft = *getEntity();
    if (auto* durability = craft.findComponent<Durability>())
    {
        const double amount = std::min(
            std::max(0.0, durability->getDurability() - 0.15 * durability->getMaxDurability()),
            double(boarderDamage + defenderDamage));
        durability->inflictDamage(amount, DamageSource::Arbitrary, DamageType::Physical, ut::uuid());
    }
    if (auto* bay = craft.findComponent<CargoBay>())
    {
        cargoLossCarry += 0.4f * float(std::min<int64_t>(n, totalBoarders()));
        for (const auto& cargo : bay->destroyCargo(cargoLossCarry))
            cargoLossCarry -= float(cargo.amount) * cargo.good.size;
    }

    const Crew& crew = *craft.getComponent<Crew>();
    const int32_t faction = boardingFaction;
    if (boarders.empty())
    {
        resetFight();
        boardingFailed(faction);
    }
    else if (crew.getSize() != 0)
    {
        updateTimer += 2.0f;
        callbackReceivers.notify([&](CallbackReceiver& r) { r.onBoardingFight(*this, faction); });
        sendEvent(Fight);
    }
    else
    {
        resetFight();
        boardingSuccessful(faction);
    }
}

void Boarding::resetFight()
{
    boardingFaction = 0;
    fighting = false;
    updateTimer = 0.0f;
    undealtDamageBoarders = 0.0f;
    undealtDamageDefenders = 0.0f;
}

uint32_t Boarding::getFightingUnits() const
{
    const uint32_t total = uint32_t(totalBoarders());
    uint32_t n = 0;
    if (defenseWeaponsCurrentAttack > 0)
        n = std::min(total, uint32_t(defenseWeaponsCurrentAttack)) / 2;
    else if (const Crew* crew = getEntity() ? getEntity()->findComponent<Crew>() : nullptr)
        for (const auto& stage : stages)
            if (const int32_t members = stageMembers(*crew, stage); members > 0)
            {
                n = std::min(total, uint32_t(members)) / 2;
                break;
            }
    return std::max(n, minFightingUnits);
}

float Boarding::getBoarderPower(uint32_t n) const
{
    float sum = 0.0f;
    uint32_t taken = 0;
    for (const auto& [level, amount] : boarders)
    {
        const uint32_t take = std::min<uint32_t>(uint32_t(std::max(amount, 0)), n - taken);
        sum += float(take) * boarderDamage(level);
        taken += take;
    }
    return sum;
}

float Boarding::getBoarderHealth(uint32_t n) const
{
    return float(std::min<uint32_t>(uint32_t(totalBoarders()), n)) * boarderHealth;
}

float Boarding::getDefenderPower(uint32_t n) const
{
    if (defenseWeaponsCurrentAttack > 0)
        return float(std::min(uint32_t(defenseWeaponsCurrentAttack), n)) * weaponDamage;
    const Crew* crew = getEntity() ? getEntity()->findComponent<Crew>() : nullptr;
    return crew ? crewDefenders(*crew, n, true) : 0.0f;
}

float Boarding::getDefenderHealth(uint32_t n) const
{
    if (defenseWeaponsCurrentAttack > 0)
        return float(std::min(uint32_t(defenseWeaponsCurrentAttack), n)) * weaponHealth;
    const Crew* crew = getEntity() ? getEntity()->findComponent<Crew>() : nullptr;
    return crew ? crewDefenders(*crew, n, false) : 0.0f;
}

void Boarding::getCurrentDefenders(int32_t& profession, int32_t& count, bool& defenseWeapons) const
{
    profession = 0;
    count = 0;
    defenseWeapons = false;
    if (defenseWeaponsCurrentAttack > 0)
    {
        count = defenseWeaponsCurrentAttack;
        defenseWeapons = true;
        return;
    }
    const Crew* crew = getEntity() ? getEntity()->findComponent<Crew>() : nullptr;
    if (!crew)
        return;
    for (const auto& stage : stages)
        for (const int32_t p : stage)
            for (const auto& [kind, amount] : crew->getMembersOfProfession(p))
                if (amount > 0)
                {
                    profession = p;
                    count = amount;
                    return;
                }
}

int32_t Boarding::getRequiredBoarders() const
{
    const Entity& craft = *getEntity();
    const Crew& crew = *craft.getComponent<Crew>();
    double sum = 0.0;
    for (const auto& [kind, amount] : crew.getMembers())
        sum += double(amount) * defenderDamage(kind.profession.type, kind.level) *
                   defenderHealth(kind.profession.type) +
               12500.0;
    if (const auto* bonuses = craft.findComponent<StatsBonuses>())
        sum += double(ut::saturatingCast<int32_t>(bonuses->getBonusedValue(defenseWeaponsStat, 0.0f))) * weaponDamage *
               weaponHealth;
    if (craft.isAIOwned())
    {
        if (!crewDefenseAdded)
            sum += double(aiSecurityCrew) * 30.0 * 300.0;
        sum += double(aiDefenseWeapons) * weaponDamage * weaponHealth;
        sum += 12500.0;
    }
    return ut::saturatingCast<int32_t>(std::max(sum / 12500.0 + 1.0, double(minFightingUnits)));
}

int32_t Boarding::applyDamageToBoarders(float damage, uint32_t n)
{
    float x = damage + undealtDamageDefenders;
    uint32_t killed = 0;
    for (auto it = boarders.begin(); it != boarders.end() && x > 0.0f && killed < n;)
    {
        while (it->second > 0 && x >= boarderHealth && killed < n)
        {
            --it->second;
            x -= boarderHealth;
            ++killed;
            ++diedAttackers;
        }
        it = it->second <= 0 ? boarders.erase(it) : std::next(it);
    }
    undealtDamageDefenders = std::min(boarderHealth * float(n - killed), x);
    return int32_t(n - killed);
}

void Boarding::applyDamageToDefenders(float damage, uint32_t n)
{
    float x = damage + undealtDamageBoarders;
    if (defenseWeaponsCurrentAttack > 0)
    {
        uint32_t killed = 0;
        while (x >= weaponHealth && killed < n && defenseWeaponsCurrentAttack > 0)
        {
            --defenseWeaponsCurrentAttack;
            x -= weaponHealth;
            ++killed;
        }
        undealtDamageBoarders =
            killed == n || defenseWeaponsCurrentAttack == 0 ? 0.0f : std::min(float(n - killed) * weaponHealth, x);
        return;
    }
    Crew* crew = getEntity()->findComponent<Crew>();
    if (!crew)
    {
        undealtDamageBoarders = 0.0f;
        return;
    }
    for (const auto& stage : stages)
    {
        const bool hadMembers = stageMembers(*crew, stage) > 0;
        uint32_t killed = 0;
        for (const int32_t profession : stage)
            for (const auto& [kind, amount] : crew->getMembersOfProfession(profession))
            {
                const float health = defenderHealth(profession);
                const uint32_t most = std::min<uint32_t>(uint32_t(std::max(amount, 0)), n - killed);
                for (uint32_t i = 0; i < most && health <= x; ++i)
                {
                    if (crew->removeByProfession(1, profession) == 0)
                        break;
                    x -= health;
                    ++killed;
                }
            }
        if (hadMembers && stageMembers(*crew, stage) == 0)
            x = 0.0f;
        if (killed > 0)
        {
            n -= killed;
            break;
        }
    }
    undealtDamageBoarders = std::min(crewDefenders(*crew, n, false), x);
}

void Boarding::boardingFailed(int32_t faction)
{
    callbackReceivers.notify([&](CallbackReceiver& r) { r.onBoardersDefeated(*this, faction); });
    IScene* scene = getScene();
    IGameContext* context = scene ? scene->getGameContext() : nullptr;
    if (IFaction* boarders = context ? context->getFaction(faction) : nullptr)
    {
        const std::string name = getEntity()->getName();
        boarders->notify(nameSender(name), NotificationType(2), "Boarding of %s failed!"_T, name);
    }
    sendEvent(Defeated, faction);
}

void Boarding::boardingSuccessful(int32_t newFaction)
{
    Entity& craft = *getEntity();
    const int32_t oldFaction = craft.getComponent<Owner>()->getFactionIndex();
    IScene* scene = getScene();
    IGameContext* context = scene ? scene->getGameContext() : nullptr;
    if (context)
        for (IPlayer* pilot : context->getPilots(craft))
            pilot->setCraftId(ut::uuid());
    if (context)
        if (auto* shipOwner = dynamic_cast<IShipOwner*>(context->getFaction(newFaction)))
            if (!shipOwner->canOwnCraft(craft, true))
            {
                if (auto* durability = craft.findComponent<Durability>())
                    durability->setDurability(0.0);
                return;
            }
    applyBoardingDamage();
    if (const auto* type = craft.findComponent<EntityType>(); type && type->is(stationType))
        if (auto* title = craft.findComponent<Title>())
            title->setTitle("Defunct Station", {});
    craft.getComponent<Owner>()->setFactionIndex(newFaction);
    refreshOwnerCache();
    if (IFaction* faction = context && craft.hasFaction() ? context->getFaction(craft.getFactionIndex()) : nullptr)
    {
        const std::string name = craft.getName();
        faction->notify(nameSender(name), NotificationType(3), "Boarding successful!"_T,
                        std::vector<ut::PluralForm>());
        faction->notify(nameSender(name), NotificationType(0), "Commander, we have successfully boarded %s!"_T, name);
    }

    // The survivors become the crew; a long fight promotes some of them.
    Boarders promoted;
    Random& random = ut::random();
    for (const auto& [level, amount] : boarders)
    {
        if (level > 2)
        {
            promoted[level] += amount;
            continue;
        }
        const float p = float(4.0 * double(foughtRounds) / (std::sqrt(double(level)) * 3600.0));
        for (int32_t i = 0; i < amount; ++i)
            ++promoted[random.test(p) ? level + 1 : level];
    }
    if (Crew* crew = craft.findComponent<Crew>())
    {
        crew->clear();
        for (const auto& [level, amount] : promoted)
            if (amount > 0)
                crew->add(uint32_t(amount), Crew::CrewMan(CrewProfession::Attacker, true, level));
    }
    boarders.clear();
    callbackReceivers.notify([&](CallbackReceiver& r) { r.onBoardingSuccessful(*this, oldFaction, newFaction); });
    sendEvent(Successful, oldFaction, newFaction);
}

void Boarding::applyBoardingDamage()
{
    Entity& craft = *getEntity();
    auto* durability = craft.findComponent<Durability>();
    if (!durability)
        return;
    const float r = ut::random().getFloat(0.0f, 1.0f);
    double d = craftValue;
    if (IScene* scene = getScene())
    {
        const Coordinates sector = scene->getSectorCoordinates();
        RichnessLookup richness;
        {
            std::lock_guard lock(lookupMutex);
            richness = richnessLookup;
        }
        d -= 5000.0 * richness(sector.x, sector.y);
    }
    d -= double(diedAttackers) * double(CrewProfession(CrewProfession::Attacker).getPrice()) * (3.0 * r * r + 2.0);
    if (!(d > 0.0))
        return;
    const double maximum = durability->getMaxDurability();
    double g = valueFactor;
    if (maximum > 0.0)
        g = std::min(valueFactor, std::max(minValueFactor, valueFactorHullScale / maximum));
    const double loss = std::min(d / craftValue, 1.0 - g);
    const double keep = 1.0 - loss;
    if (double(durability->getFraction()) > keep)
        durability->setDurability(maximum * keep);
    durability->setMalus(float(keep), 2);

    if (auto* bay = craft.findComponent<CargoBay>())
    {
        GoodLookup lookup;
        {
            std::lock_guard lock(lookupMutex);
            lookup = goodLookup;
        }
        if (const std::optional<TradingGood> scrap = lookup("Scrap Metal"))
        {
            // A good without size or price, or a bay over its volume, gets nothing.
            const double free = double(bay->getFreeSpace());
            int32_t amount = 0;
            if (scrap->size > 0.0f && scrap->price > 0.0f && free > 0.0)
                amount = ut::saturatingCast<int32_t>(
                    std::min(free * 0.25 / double(scrap->size), craftValue * loss / 30000.0 / double(scrap->price)));
            if (amount > 0)
                bay->addCargo(*scrap, amount);
        }
    }
}

void Boarding::setCanBeBoarded(bool value)
{
    if (value == canBeBoarded)
        return;
    canBeBoarded = value;
    markForSync(true);
}

void Boarding::setDefenseLevel(double value)
{
    if (value == defenseLevel)
        return;
    defenseLevel = value;
    updateAIDefense();
    markForSync(true);
}

void Boarding::clear()
{
    resetFight();
}

void Boarding::onPlanChanged(Plan&, bool)
{
}

void Boarding::onPlanStatisticsReady(Plan& plan, const PlanStatsWorkPacket& work)
{
    const auto statistics = work.statistics ? work.statistics : plan.getStatistics();
    double value = statistics->money;
    for (size_t m = 0; m < statistics->resources.size() && m < size_t(Material::count); ++m)
        value += statistics->resources[m] * 10.0 * double(float(Material(int(m)).valueFactor()));
    craftValue = value;
    updateAIDefense();
}

void Boarding::updateAIDefense()
{
    const Entity* craft = getEntity();
    const Crew* crew = craft ? craft->findComponent<Crew>() : nullptr;
    const int64_t crewSize = crew ? crew->buildMinimumCrew().getSize() : 0;
    const double price = double(CrewProfession(CrewProfession::Attacker).getPrice());
    const double v = ((defenseLevel - 0.5) / 3.0 + 0.75) * (craftValue * valueFactor / price);
    // Saturated: a huge craft gets the most defenders, a NaN level none.
    int64_t d = std::min<int64_t>(ut::saturatingCast<int32_t>(v * 0.25), 450);
    if (v > 1800.0)
        d = ut::saturatingCast<int32_t>((v - 1800.0) / 40.0 + double(d));
    const auto* type = craft ? craft->findComponent<EntityType>() : nullptr;
    if (type && type->is(shipType))
        d += crewSize < 10 ? crewSize + 3 : 13;
    else
        d += 10;
    d = std::clamp<int64_t>(d, 0, INT32_MAX);
    int64_t w = 10 * int64_t(ut::saturatingCast<int32_t>(float(0.25 * defenseLevel) * float(d) / 10.0f));
    w = std::min<int64_t>(w, 750);
    aiDefenseWeapons = int32_t(w);
    aiSecurityCrew = int32_t(std::clamp<int64_t>(d - w, INT32_MIN, INT32_MAX));
}

void Boarding::serialize(IOutDataStream& out) const
{
    out << canBeBoarded << uint32_t(boardingFaction) << uint32_t(boarders.size());
    for (const auto& [level, amount] : boarders)
        out << uint32_t(level) << amount;
    out << updateTimer << uint32_t(foughtRounds) << undealtDamageBoarders << undealtDamageDefenders
        << uint32_t(defenseWeaponsCurrentAttack) << uint32_t(diedAttackers) << defenseLevel << crewDefenseAdded;
}

void Boarding::deserialize(IInDataStream& in)
{
    bool readCanBeBoarded = true;
    uint32_t faction = 0;
    uint32_t count = 0;
    in >> readCanBeBoarded >> faction >> count;
    if (count > in.remaining() / boarderEntryBytes)
        throw std::runtime_error("boarding stream claims more boarder levels than it holds");
    Boarders readBoarders;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t level = 0;
        int32_t amount = 0;
        in >> level >> amount;
        readBoarders.emplace(int32_t(level), amount);
    }
    float timer = 0.0f;
    uint32_t rounds = 0;
    float undealtBoarders = 0.0f;
    float undealtDefenders = 0.0f;
    uint32_t weapons = 0;
    uint32_t died = 0;
    double level = 1.0;
    bool added = false;
    in >> timer >> rounds >> undealtBoarders >> undealtDefenders >> weapons >> died >> level >> added;
    canBeBoarded = readCanBeBoarded;
    boardingFaction = int32_t(faction);
    boarders = std::move(readBoarders);
    updateTimer = timer;
    foughtRounds = int32_t(rounds);
    undealtDamageBoarders = undealtBoarders;
    undealtDamageDefenders = undealtDefenders;
    defenseWeaponsCurrentAttack = int32_t(weapons);
    diedAttackers = int32_t(died);
    defenseLevel = level;
    crewDefenseAdded = added;
}

void Boarding::writeUpdate(IOutDataStream& out) const
{
    out << uint8_t(Full);
    serialize(out);
}

void Boarding::sendEvent(EventKind kind, int32_t first, int32_t second, bool flag)
{
    DataStream event;
    event << uint8_t(kind);
    serialize(event);
    if (kind == Landed)
        event << flag;
    else if (kind == Defeated)
        event << uint32_t(first);
    else if (kind == Successful)
        event << uint32_t(first) << uint32_t(second);
    sendComponentEvent(event, 1);
}

void Boarding::readUpdate(IInDataStream& in)
{
    uint8_t kind = 0;
    in >> kind;
    deserialize(in);
    if (kind == Landed)
    {
        bool newAttack = false;
        in >> newAttack;
        callbackReceivers.notify([&](CallbackReceiver& r) { r.onBoardersLand(*this, boardingFaction, newAttack); });
    }
    else if (kind == Fight)
        callbackReceivers.notify([&](CallbackReceiver& r) { r.onBoardingFight(*this, boardingFaction); });
    else if (kind == Defeated)
    {
        uint32_t faction = 0;
        in >> faction;
        callbackReceivers.notify([&](CallbackReceiver& r) { r.onBoardersDefeated(*this, int32_t(faction)); });
    }
    else if (kind == Successful)
    {
        uint32_t oldFaction = 0;
        uint32_t newFaction = 0;
        in >> oldFaction >> newFaction;
        callbackReceivers.notify(
            [&](CallbackReceiver& r) { r.onBoardingSuccessful(*this, int32_t(oldFaction), int32_t(newFaction)); });
    }
    updateAIDefense();
}

void Boarding::toDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex) const
{
    row.set<int>("boarding_faction", boardingFaction);
    row.set<bool>("can_be_boarded", canBeBoarded);
    row.set<float>("update_timer", updateTimer);
    row.set<int>("fought_rounds", foughtRounds);
    row.set<float>("undealt_damage_boarders", undealtDamageBoarders);
    row.set<float>("undealt_damage_defenders", undealtDamageDefenders);
    row.set<int>("num_defense_weapons_current_attack", defenseWeaponsCurrentAttack);
    row.set<int>("died_attackers", diedAttackers);
    row.set<double>("defense_level", defenseLevel);
    row.set<bool>("crew_defense_added", crewDefenseAdded);
    row.set<bool>("fighting", fighting);
    if (!table.getDataBase())
        throw std::runtime_error("the boarding component needs the entity table's database");
    DataTable& own = *table.getDataBase()->createTable(componentTableName(Type, entityIndex, "BoardingCrew"));
    for (const auto& [level, amount] : boarders)
    {
        const DataRow entry = own.newRow();
        entry.set<int>("level", level);
        entry.set<unsigned>("amount", unsigned(amount));
    }
}

void Boarding::fromDataTable(DataTable& table, const DataRow& row, const ut::uuid& entityIndex)
{
    if (!table.getDataBase())
        throw std::runtime_error("the boarding component needs the entity table's database");
    DataTable& own = *table.getDataBase()->getTable(componentTableName(Type, entityIndex, "BoardingCrew"));
    boardingFaction = row.get<int>("boarding_faction", 0);
    canBeBoarded = row.get<bool>("can_be_boarded", true);
    updateTimer = row.get<float>("update_timer", 0.0f);
    foughtRounds = row.get<int>("fought_rounds", 0);
    undealtDamageBoarders = row.get<float>("undealt_damage_boarders", 0.0f);
    undealtDamageDefenders = row.get<float>("undealt_damage_defenders", 0.0f);
    defenseWeaponsCurrentAttack = row.get<int>("num_defense_weapons_current_attack", 0);
    diedAttackers = row.get<int>("died_attackers", 0);
    defenseLevel = row.get<double>("defense_level", 1.0);
    crewDefenseAdded = row.get<bool>("crew_defense_added", false);
    fighting = row.get<bool>("fighting", false);
    boarders.clear();
    for (DataRow entry : own)
    {
        const unsigned amount = entry.get<unsigned>("amount", 0u);
        if (amount == 0)
            continue;
        boarders[entry.get<int>("level", 1)] = int32_t(std::min<unsigned>(amount, INT32_MAX));
    }
}

} // namespace cp
