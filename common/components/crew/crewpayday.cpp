#include "common/components/crew/crewpayday.h"

#include "common/components/crew/crew.h"
#include "common/entity/entity.h"
#include "common/entity/entitytype.h"
#include "common/entity/ifaction.h"
#include "common/entity/igamecontext.h"
#include "common/entity/iscene.h"
#include "common/entity/name.h"
#include "common/entity/owner.h"
#include "common/util/numbers.h"

#include <algorithm>
#include <string>

namespace cp
{

namespace
{

constexpr double updateInterval = 10.0;
constexpr float graceTime = 11400.0f;
constexpr float penaltyPerPeriod = 0.5f;
constexpr int32_t stationType = 3;

} // namespace

CrewPayday::CrewPayday(Entity* entity) : BaseComponent(entity, Type, Slot)
{
}

CrewPayday::CrewPayday(const CrewPayday& other) : BaseComponent(other)
{
}

void CrewPayday::registerCallbackReceiver(TimeSincePaymentChangedCallbackReceiver* receiver, int32_t priority)
{
    receivers.add(receiver, priority);
}

void CrewPayday::onSceneChanged(IScene*, IScene* current)
{
    if (current && current != scheduledIn)
        scheduleUpdate(updateInterval);
    scheduledIn = current;
}

void CrewPayday::update(float)
{
    scheduleUpdate(updateInterval);
    const Crew* crew = getEntity()->findComponent<Crew>();
    if (crew && crew->getSize() != 0)
    {
        const IScene* scene = getScene();
        if (!scene)
            return;
        const IGameContext* context = scene->getGameContext();
        // Crafts of offline players, alliances and AI factions keep their penalty.
        if (context && context->isPlayerOnline(getEntity()->getFactionIndex()))
            applyTimeSincePayment(getTimeSincePayment());
        return;
    }
    pay();
}

IShipOwner* CrewPayday::findShipOwner(std::string& craftName) const
{
    if (!isOnServer())
        return nullptr;
    const Entity* entity = getEntity();
    const auto* name = entity->findComponent<Name>();
    const auto* owner = entity->findComponent<Owner>();
    if (!name || !owner)
        return nullptr;
    craftName = name->getName();
    return dynamic_cast<IShipOwner*>(owner->getFaction());
}

float CrewPayday::getTimeSincePayment() const
{
    std::string craftName;
    const IShipOwner* shipOwner = findShipOwner(craftName);
    return shipOwner ? shipOwner->getShipPaymentTime(craftName) : 0.0f;
}

void CrewPayday::setTimeSincePayment(float seconds)
{
    std::string craftName;
    IShipOwner* shipOwner = findShipOwner(craftName);
    if (!shipOwner)
        return;
    shipOwner->updateShipPayDay(craftName, seconds);
    applyTimeSincePayment(seconds);
}

void CrewPayday::applyTimeSincePayment(float seconds)
{
    if (isOnServer())
        if (Crew* crew = getEntity()->findComponent<Crew>())
        {
            const float penalty = seconds <= graceTime
                                      ? 0.0f
                                      : std::max(0.0f, (seconds / getPaymentInterval() - 1.0f) * penaltyPerPeriod);
            crew->setMoralePenalty(Crew::Underpaid, penalty);
        }
    tell(ut::saturatingCast<int32_t>(seconds));
}

void CrewPayday::pay()
{
    std::string craftName;
    IShipOwner* shipOwner = findShipOwner(craftName);
    if (!shipOwner)
        return;
    shipOwner->updateShipPayDay(craftName, 0.0f);
    if (Crew* crew = getEntity()->findComponent<Crew>())
        crew->setMoralePenalty(Crew::Underpaid, 0.0f);
    tell(0);
}

int64_t CrewPayday::getPayment() const
{
    const Entity* entity = getEntity();
    const Crew* crew = entity ? entity->findComponent<Crew>() : nullptr;
    if (!crew)
        return 0;
    const auto* type = entity->findComponent<EntityType>();
    return crew->getPayment(type && type->is(stationType), getTimeSincePayment());
}

void CrewPayday::tell(int32_t seconds)
{
    receivers.notify([&](TimeSincePaymentChangedCallbackReceiver& receiver) {
        receiver.onTimeSincePaymentChanged(*this, seconds);
    });
}

} // namespace cp
