#pragma once

#include <vector>

class IScene;

namespace cp
{

class BaseComponent;

// A component's chain of deferred updates, at a fixed interval or at a delay
// that the component chooses for each next update. Each scene
// holds at most one request of the chain: entering a scene that may still
// hold one (the same scene told twice, or a return before the request fell
// due) starts no second chain. A component's copy starts without requests.
class RepeatingUpdate
{
public:
    // Seconds between two updates.
    explicit RepeatingUpdate(double interval) : interval(interval) {}
    RepeatingUpdate(const RepeatingUpdate& other) : interval(other.interval) {}
    RepeatingUpdate& operator=(const RepeatingUpdate&) = delete;

    // From the component's onSceneChanged: asks the scene for an update unless
    // it may hold one already; nothing without a scene.
    void enter(BaseComponent& component, IScene* scene);
    // From the component's update: asks its current scene for the next one.
    void next(BaseComponent& component);
    // The same with the delay (seconds) of this request in place of the interval.
    void enter(BaseComponent& component, IScene* scene, double delay);
    void next(BaseComponent& component, double delay);

private:
    double interval;
    std::vector<IScene*> pendingIn;
};

} // namespace cp
