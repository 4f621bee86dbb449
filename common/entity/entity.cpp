#include "common/entity/entity.h"

#include "common/components/combat/durability.h"
#include "common/components/combat/turrets.h"
#include "common/components/spatial/dockingpartner.h"
#include "common/components/spatial/parententity.h"
#include "common/components/spatial/position.h"
#include "common/components/spatial/velocity.h"
#include "common/components/systems/controlunit.h"
#include "common/components/systems/engine.h"
#include "common/components/systems/flightassist.h"
#include "common/components/systems/shield.h"
#include "common/entity/asleep.h"
#include "common/entity/entitydescriptor.h"
#include "common/entity/entitytype.h"
#include "common/entity/name.h"
#include "common/entity/owner.h"
#include "common/entity/plan/plan.h"
#include "common/entity/simplescriptvalues.h"
#include "common/entity/title.h"
#include "common/util/diagnostics/log.h"
#include "common/util/diagnostics/system.h"
#include "common/util/timer.h"
#include "common/util/work/format.h"

#include <locale>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>

namespace
{

// A type's name for reports, which must not fail: "Unknown <number>" for a
// number outside the table.
std::string reportName(int type)
{
    std::string name = TypeToName(type);
    return name.empty() ? "Unknown " + std::to_string(type) : name;
}

} // namespace

Entity::Entity(IScene* scene) : scene(scene)
{
}

Entity::Entity(const Entity& other)
    : ComponentHolder(other), scene(other.scene), index(other.index), componentsRemovable(other.componentsRemovable)
{
    attachAll();
}

Entity::Entity(Entity&& other)
    : ComponentHolder(std::move(other)), scene(other.scene), index(other.index),
      componentsRemovable(other.componentsRemovable)
{
    attachAll();
}

Entity::~Entity() = default;

cp::BaseComponent* Entity::addComponent(int type)
{
    refuseDuplicate(type, TypeToSlot(type));
    return ComponentHolder::addComponent(type);
}

cp::BaseComponent* Entity::addComponent(const cp::BaseComponent& component)
{
    refuseDuplicate(component.getType(), component.getSlot());
    return ComponentHolder::addComponent(component);
}

void Entity::removeComponent(int type)
{
    refuseRemoval();
    ComponentHolder::removeComponent(type);
}

void Entity::removeComponentAtSlot(int slot)
{
    refuseRemoval();
    ComponentHolder::removeComponentAtSlot(slot);
}

void Entity::onComponentNotFound(int type) const
{
    std::string report = "Component " + reportName(type) + " not found in entity.\n";
    if (const auto* entityType = findComponent<cp::EntityType>())
        report += "Entity: " + cp::entityTypeReportName(entityType->getEntityType()) + "\n";
    forEachComponent([&report](const cp::BaseComponent& component) { report += reportName(component.getType()) + "\n"; });
    ut::out << report << std::flush;
    ComponentHolder::onComponentNotFound(type);
}

void Entity::takeOverDescriptor(EntityDescriptor&& descriptor)
{
    refuseWhileInScene("takeOverDescriptor");
    index = descriptor.index;
    ComponentHolder::operator=(std::move(static_cast<ComponentHolder&>(descriptor)));
    attachAll();
    initialize();
}

void Entity::assignFromDescriptor(const EntityDescriptor& descriptor)
{
    refuseWhileInScene("assignFromDescriptor");
    index = descriptor.index;
    clearComponents();
    for (const cp::BaseComponent* component : descriptor.getComponents())
        addComponent(*component);
    initialize();
}

void Entity::copyToDescriptor(EntityDescriptor& descriptor) const
{
    descriptor.index = index;
    descriptor.clearComponents();
    forEachComponent([&descriptor](const cp::BaseComponent& component) { descriptor.addComponent(component); });
}

void Entity::initialize()
{
    componentsRemovable = false;
    initPhase = 1;
    if (getComponents().empty())
    {
        initPhase = 4;
        return;
    }
    forEachComponent([](cp::BaseComponent& component) { component.connect(); });

    initPhase = 2;
    const ut::uuid nil;
    forEachComponent([this, &nil](cp::BaseComponent& component) {
        component.onSceneChanged(nullptr, scene);
        component.onIndexChanged(nil, index);
    });

    initPhase = 3;
    forEachComponent([](cp::BaseComponent& component) { component.initialize(); });

    initPhase = 4;
    forEachComponent([](cp::BaseComponent& component) { component.postInitialize(); });
    forEachComponent([](cp::BaseComponent& component) { component.finishInitialization(); });
}

void Entity::onAddedToScene()
{
    initPhase = 5;
    forEachComponent([](cp::BaseComponent& component) { component.onAddedToScene(); });
    initPhase = 6;
    forEachComponent([](cp::BaseComponent& component) { component.afterAddedToScene(); });
}

void Entity::setScene(IScene* newScene)
{
    IScene* previous = scene;
    scene = newScene;
    // The new scene must be able to queue the entity again; the old one's
    // queue forgets it on its own side.
    queuedForSync = false;
    forEachComponent([](cp::BaseComponent& component) { component.setSyncState(0); });
    forEachComponent([previous, newScene](cp::BaseComponent& component) { component.onSceneChanged(previous, newScene); });
}

void Entity::setIndex(const ut::uuid& newIndex)
{
    const ut::uuid previous = index;
    index = newIndex;
    forEachComponent([&previous, &newIndex](cp::BaseComponent& component) { component.onIndexChanged(previous, newIndex); });
}

bool Entity::canBeDeleted()
{
    for (std::size_t i = 0; i < components.size(); ++i)
    {
        if (components[i] && !components[i]->canBeDeleted())
            return false;
    }
    return true;
}

void Entity::onRemoveFromScene()
{
    forEachComponent([](cp::BaseComponent& component) { component.onRemoveFromScene(); });
}

void Entity::onInitializationFinished()
{
    forEachComponent([](cp::BaseComponent& component) { component.onInitializationFinished(); });
}

const glm::dvec3& Entity::getPreciseTranslation() const
{
    return getComponent<cp::Position>()->getCurrent().getTranslation();
}

glm::vec3 Entity::getTranslation() const
{
    return glm::vec3(getPreciseTranslation());
}

glm::vec3 Entity::getLook() const
{
    return getComponent<cp::Position>()->getCurrent().getLook();
}

glm::vec3 Entity::getUp() const
{
    return getComponent<cp::Position>()->getCurrent().getUp();
}

glm::vec3 Entity::getRight() const
{
    return getComponent<cp::Position>()->getCurrent().getRight();
}

const Matrix& Entity::getOrientation() const
{
    return getComponent<cp::Position>()->getCurrent().getMatrix();
}

const Matrix& Entity::getMatrix() const
{
    return getOrientation();
}

const Matrix& Entity::getInverseWorldMatrix() const
{
    return getComponent<cp::Position>()->getInverseWorldMatrix();
}

glm::dvec3 Entity::getPreciseVelocity() const
{
    const cp::Velocity* velocity = findComponent<cp::Velocity>();
    return velocity ? velocity->getVelocity() : glm::dvec3(0.0);
}

glm::vec3 Entity::getVelocity() const
{
    return glm::vec3(getPreciseVelocity());
}

bool Entity::waitUntilAsyncWorkFinished(float timeLimit)
{
    Timer timer;
    timer.start();
    bool stable = false;
    for (;;)
    {
        bool allFinished = true;
        forEachComponent([&allFinished](cp::BaseComponent& component) {
            if (!component.checkAsyncWorkFinished())
                allFinished = false;
        });

        if (allFinished)
        {
            if (stable)
                return true;
            stable = true;
            continue;
        }

        if (timeLimit >= 0.0f && (timeLimit == 0.0f || timer.seconds() > timeLimit))
        {
            std::ostringstream report;
            report.imbue(std::locale::classic());
            report << "Entity::waitUntilAsyncWorkFinished: Time limit of " << timeLimit
                   << "s exceeded. Aborting. Still running: ";
            forEachComponent([&report](cp::BaseComponent& component) {
                if (!component.checkAsyncWorkFinished())
                    report << "\n" << reportName(component.getType());
            });
            ut::err << report.str() << std::endl;
            return false;
        }
        ut::sleep(50);
        stable = false;
    }
}

void Entity::adoptComponent(cp::BaseComponent* component)
{
    component->setEntity(this);
}

void Entity::refuseRemoval() const
{
    if (!componentsRemovable)
        throw std::runtime_error("Removing components from entities is not allowed after initialization");
}

void Entity::refuseDuplicate(int type, int slot) const
{
    if (getComponentAtSlot(slot))
        throw std::runtime_error(ut::format("component %i is already registered in entity %s", type, index.toString()));
}

void Entity::refuseWhileInScene(const char* operation) const
{
    if (initPhase >= 5)
        throw std::runtime_error(ut::format(
            "Entity::%s: entity %s is in a scene; its components cannot be replaced", operation, index.toString()));
}

void Entity::attachAll()
{
    forEachComponent([this](cp::BaseComponent& component) { component.setEntity(this); });
}

std::string Entity::getName() const
{
    const auto* name = findComponent<cp::Name>();
    return name ? name->getName() : std::string();
}

std::string Entity::getTitleFormat() const
{
    const auto* title = findComponent<cp::Title>();
    return title ? title->getTitle().text : std::string();
}

std::string Entity::getTitle() const
{
    const auto* title = findComponent<cp::Title>();
    return title ? title->getTranslatedTitle() : std::string();
}

int Entity::getFactionIndex() const
{
    const auto* owner = findComponent<cp::Owner>();
    return owner ? owner->getFactionIndex() : 0;
}

bool Entity::hasFaction() const
{
    return getFactionIndex() > 0;
}

IFaction* Entity::getFaction() const
{
    const auto* owner = findComponent<cp::Owner>();
    return owner ? owner->getFaction() : nullptr;
}

bool Entity::isPlayerOwned() const
{
    const auto* owner = findComponent<cp::Owner>();
    return owner && owner->isPlayerOwned();
}

bool Entity::isAIOwned() const
{
    const auto* owner = findComponent<cp::Owner>();
    return owner && owner->isAIOwned();
}

bool Entity::isAllianceOwned() const
{
    const auto* owner = findComponent<cp::Owner>();
    return owner && owner->isAllianceOwned();
}

int Entity::getEntityType() const
{
    return getComponent<cp::EntityType>()->getEntityType();
}

std::string Entity::getTypeName() const
{
    return getComponent<cp::EntityType>()->getTypeName();
}

ut::uuid Entity::getDockingPartner() const
{
    const auto* component = findComponent<cp::DockingPartner>();
    const cp::DockingPartner::Partner* partner = component ? component->getPartner() : nullptr;
    return partner ? partner->id : ut::uuid();
}

bool Entity::hasPilot() const
{
    const auto* unit = findComponent<cp::ControlUnit>();
    return unit && unit->hasPlayers();
}

int Entity::getPilotIndex() const
{
    const auto* unit = findComponent<cp::ControlUnit>();
    return unit ? unit->getSeats().front().player : 0;
}

bool Entity::hasPilotInFirstSeat() const
{
    return getPilotIndex() != 0;
}

bool Entity::isPilot(int playerIndex) const
{
    const auto* unit = findComponent<cp::ControlUnit>();
    return unit && unit->isPlayerAPilot(playerIndex);
}

std::vector<int> Entity::getPilotIndices() const
{
    std::vector<int> players;
    if (const auto* unit = findComponent<cp::ControlUnit>())
        for (const auto& seat : unit->getSeats())
            if (seat.player != 0)
                players.push_back(seat.player);
    return players;
}

ut::uuid Entity::getSelectedObject() const
{
    const auto* unit = findComponent<cp::ControlUnit>();
    return unit ? unit->getSelectedObjectId(0) : ut::uuid();
}

Entity* Entity::getParent() const
{
    auto* link = findComponent<cp::ParentEntity>();
    return link ? link->getParent() : nullptr;
}

ut::uuid Entity::getParentIndex() const
{
    const auto* link = findComponent<cp::ParentEntity>();
    return link ? link->getParentId() : ut::uuid();
}

BlockPlanItem* Entity::getBlock(int blockIndex) const
{
    const auto* plan = findComponent<cp::Plan>();
    return plan ? plan->getBlock(blockIndex) : nullptr;
}

int Entity::getRootBlockIndex() const
{
    const auto* plan = findComponent<cp::Plan>();
    return plan ? plan->getRootIndex() : -1;
}

size_t Entity::numBlocks() const
{
    const auto* plan = findComponent<cp::Plan>();
    return plan ? plan->numBlocks() : 0;
}

double Entity::getDurability() const
{
    const auto* durability = findComponent<cp::Durability>();
    return durability ? durability->getDurability() : 0.0;
}

double Entity::getMaxDurability() const
{
    const auto* durability = findComponent<cp::Durability>();
    return durability ? durability->getMaxDurability() : 0.0;
}

double Entity::getShieldDurability() const
{
    const auto* shield = findComponent<cp::Shield>();
    return shield ? shield->getDurability() : 0.0;
}

double Entity::getShieldMaxDurability() const
{
    const auto* shield = findComponent<cp::Shield>();
    return shield ? shield->getMaxDurability() : 0.0;
}

LuaValue Entity::getValue(const std::string& key) const
{
    if (auto values = findComponent<cp::SimpleScriptValues>())
        return values->getValue(key);
    return LuaValue();
}

void Entity::wakeUp(const std::string& reason)
{
    if (auto asleep = findComponent<cp::Asleep>())
        asleep->wakeUp(reason);
}

void Entity::forceWakeUp(const std::string& reason)
{
    if (auto asleep = findComponent<cp::Asleep>())
        asleep->forceWakeUp(reason);
}

std::ostream& operator<<(std::ostream& out, const Entity& entity)
{
    const auto* type = entity.getComponent<cp::EntityType>();
    return out << cp::entityTypeReportName(type->getEntityType()) << ", index: " << entity.getIndex().toString();
}

double Entity::getMaxVelocity() const
{
    const auto* engine = findComponent<cp::Engine>();
    return engine ? engine->getMaxVelocity() : 0.0;
}

double Entity::getAcceleration() const
{
    if (const auto* assist = findComponent<cp::FlightAssist>())
        return assist->getBrakeAcceleration() + assist->thrustZ;
    const auto* engine = findComponent<cp::Engine>();
    return engine ? engine->getAcceleration() : 0.0;
}

float Entity::getMaxTurretReach() const
{
    const cp::Turrets* turrets = findComponent<cp::Turrets>();
    return turrets ? turrets->getMaxReach() : 0.0f;
}
