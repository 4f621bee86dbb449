#include "tests/support/model/fakescene.h"

#include "common/entity/entity.h"

namespace test
{

void FakeScene::scheduleUpdate(cp::BaseComponent* component, double delay)
{
    deferred.push({time + delay, time, component});
}

void FakeScene::addEntity(Entity& entity)
{
    for (cp::BaseComponent* component : entity.getComponents())
    {
        componentLists.add(component);
        inScene.insert(component);
    }
    entity.setScene(this);
}

void FakeScene::removeEntity(Entity& entity)
{
    for (cp::BaseComponent* component : entity.getComponents())
    {
        componentLists.remove(component);
        inScene.erase(component);
        updated.erase(component);
        asyncWork.erase(component);
    }
}

void FakeScene::advance(double seconds)
{
    time += seconds;
    while (!deferred.empty() && deferred.top().dueTime <= time)
    {
        const Deferred due = deferred.top();
        deferred.pop();
        if (inScene.contains(due.component))
            due.component->update(static_cast<float>(time - due.scheduledAt));
    }
}

void FakeScene::runUpdatePass(float timeStep)
{
    const ComponentSet snapshot = updated;
    for (cp::BaseComponent* component : snapshot)
        component->update(timeStep);
}

void FakeScene::runAsyncWorkPass()
{
    const ComponentSet snapshot = asyncWork;
    for (cp::BaseComponent* component : snapshot)
        component->checkAsyncWorkFinished();
}

} // namespace test
