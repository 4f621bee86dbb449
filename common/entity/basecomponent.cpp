#include "common/entity/basecomponent.h"

#include "common/entity/entity.h"
#include "common/entity/iscene.h"
#include "common/entity/programhooks.h"
#include "common/util/diagnostics/log.h"
#include "common/util/diagnostics/system.h"
#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/timer.h"
#include "common/util/work/workerpool.h"
#include "common/util/work/workpacket.h"
#include "common/world/rules/gameworkerpool.h"

#include <boost/core/demangle.hpp>

#include <locale>
#include <sstream>
#include <stdexcept>
#include <typeinfo>

namespace cp
{

namespace
{

// Runs f with the component's scene while holding the scene's mutex; nothing
// without a scene.
template <class F>
void withLockedScene(const BaseComponent& component, F f)
{
    const BaseComponent::LockedScene locked = component.getLockedScene();
    if (!locked.scene)
        return;
    ut::TimedLockGuard<std::recursive_mutex> guard(*locked.mutex, UT_LOCK_SITE, "scene mutex");
    f(*locked.scene);
}

std::string className(const ut::WorkPacket& work)
{
    return boost::core::demangle(typeid(work).name());
}

// Runs and completes a packet on the calling thread the way a worker does: a
// cancelled packet is not run, a throw is reported, and the packet ends
// finished either way.
void runHere(ut::WorkPacket& work)
{
    if (!work.isCancelled())
    {
        try
        {
            work.run();
        }
        catch (const std::exception& e)
        {
            ut::reportWorkerException("Exception executing packet " + className(work) + " " + work.name + ": " +
                                      e.what());
        }
        catch (...)
        {
            ut::reportWorkerException("Unknown Exception executing packet " + className(work) + " " + work.name);
        }
    }
    ut::TimedLockGuard<std::mutex> guard(work.mutex, UT_LOCK_SITE, "work.mutex");
    work.completeRun();
}

} // namespace

BaseComponent::BaseComponent(Entity* entity, int type, int slot) : entity(entity), type(type), slot(slot)
{
}

BaseComponent::BaseComponent(const BaseComponent& other)
    : Serializable(other), entity(nullptr), syncState(0), type(other.type), slot(other.slot)
{
}

void BaseComponent::serialize(IOutDataStream&) const
{
}

void BaseComponent::deserialize(IInDataStream&)
{
}

void BaseComponent::connect()
{
}

void BaseComponent::initialize()
{
}

void BaseComponent::postInitialize()
{
}

void BaseComponent::finishInitialization()
{
}

void BaseComponent::onAddedToScene()
{
}

void BaseComponent::afterAddedToScene()
{
}

void BaseComponent::onEntityChanged()
{
}

bool BaseComponent::canBeDeleted()
{
    return true;
}

void BaseComponent::onRemoveFromScene()
{
}

void BaseComponent::onInitializationFinished()
{
}

void BaseComponent::onSceneChanged(IScene*, IScene*)
{
}

void BaseComponent::onIndexChanged(const ut::uuid&, const ut::uuid&)
{
}

void BaseComponent::onEntityAdded(Entity&)
{
}

void BaseComponent::onEntityRemoved(Entity&)
{
}

void BaseComponent::frameEndUpdate()
{
}

bool BaseComponent::checkAsyncWorkFinished()
{
    const bool finished = isAsyncWorkFinished();
    if (finished)
        withLockedScene(*this, [this](IScene& scene) { scene.unregisterAsyncWork(this); });
    return finished;
}

bool BaseComponent::isAsyncWorkFinished()
{
    return true;
}

bool BaseComponent::waitUntilAsyncWorkFinished(float timeLimit)
{
    Timer timer;
    timer.start();
    for (;;)
    {
        if (checkAsyncWorkFinished())
            return true;
        if (timeLimit > 0.0f && timer.seconds() > timeLimit)
        {
            std::ostringstream line;
            line.imbue(std::locale::classic());
            line << "BaseComponent::waitUntilAsyncWorkFinished: Time limit of " << timeLimit
                 << "s exceeded. Aborting. Still running: " << TypeToName(type);
            ut::err << line.str() << std::endl;
            return false;
        }
        ut::sleep(50);
    }
}

void BaseComponent::update(float)
{
}

void BaseComponent::updateWhilePaused(float)
{
}

void BaseComponent::writeUpdate(IOutDataStream&) const
{
}

void BaseComponent::readUpdate(IInDataStream&)
{
}

void BaseComponent::readClientUpdate(IInDataStream&, int playerIndex)
{
    throw std::runtime_error("Component " + TypeToName(type) + " accepts no updates from clients (player " +
                             std::to_string(playerIndex) + ")");
}

void BaseComponent::toDataTable(DataTable&, const DataRow&, const ut::uuid&) const
{
}

void BaseComponent::fromDataTable(DataTable&, const DataRow&, const ut::uuid&)
{
}

void BaseComponent::setSyncState(int state)
{
    syncState = state;
}

int BaseComponent::getSyncState() const
{
    return syncState;
}

bool BaseComponent::isOnClient() const
{
    const IScene* scene = getScene();
    return scene && scene->isOnClient();
}

bool BaseComponent::isOnServer() const
{
    const IScene* scene = getScene();
    return scene && scene->isServerSector();
}

bool BaseComponent::updatesInWeakUpdate() const
{
    return false;
}

bool BaseComponent::updatesInParallel() const
{
    return false;
}

void BaseComponent::setEntity(Entity* newEntity)
{
    if (entity == newEntity)
        return;
    entity = newEntity;
    onEntityChanged();
}

IScene* BaseComponent::getScene() const
{
    return entity ? entity->getScene() : nullptr;
}

BaseComponent::LockedScene BaseComponent::getLockedScene() const
{
    IScene* scene = getScene();
    if (!scene)
        return {};
    return {scene, &scene->getMutex()};
}

void BaseComponent::registerForUpdate()
{
    withLockedScene(*this, [this](IScene& scene) { scene.registerUpdate(this); });
}

void BaseComponent::unregisterFromUpdate()
{
    withLockedScene(*this, [this](IScene& scene) { scene.unregisterUpdate(this); });
}

void BaseComponent::registerForUpdateWhileAwake()
{
    withLockedScene(*this, [this](IScene& scene) { scene.registerAwakeUpdate(this); });
}

void BaseComponent::registerForUpdateWhilePaused()
{
    withLockedScene(*this, [this](IScene& scene) { scene.registerPausedUpdate(this); });
}

void BaseComponent::scheduleUpdate(double delay)
{
    withLockedScene(*this, [this, delay](IScene& scene) { scene.scheduleUpdate(this, delay); });
}

void BaseComponent::startAsyncWork(const std::shared_ptr<ut::WorkPacket>& work)
{
    IScene* scene = getScene();
    if (scene && scene->asyncWorkEnabled())
    {
        const std::shared_ptr<GameWorkerPool> pool = getWorkerPoolShared();
        if (pool && pool->getNumThreads() > 0)
        {
            {
                // Ahead of the work already waiting: workers take from the back.
                auto& queue = pool->queue;
                ut::TimedLockGuard<std::mutex> guard(queue.mutex, UT_LOCK_SITE, "queue.mutex");
                queue.items.push_back(work);
                queue.condition.notify_one();
            }
            withLockedScene(*this, [this](IScene& locked) { locked.registerAsyncWork(this); });
            return;
        }
    }

    if (!work->successors.empty())
        throw std::runtime_error("no continuations allowed in this case!");
    runHere(*work);
    isAsyncWorkFinished();
}

void BaseComponent::markForSync(bool fullUpdate)
{
    ProgramHooks::current().markForSync(*this, fullUpdate);
}

void BaseComponent::sendComponentEvent(const DataStream& payload, int mode)
{
    ProgramHooks::current().sendComponentEvent(*this, payload, mode);
}

} // namespace cp
