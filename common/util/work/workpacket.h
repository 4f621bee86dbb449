#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ut
{

class WorkChain;

// One unit of background work: run() does the work; successors, a shared
// completion counter, a name and two flags let packets form graphs that worker
// pools run (each completed packet queues its successors; the last member of a
// group sharing a counter queues the group's continuation). Always owned
// through std::shared_ptr.
//
// successors, completionCounter, name and nameHash are filled in before the
// packet is queued and not changed while it may run; the pool's queue lock
// orders their writing before their reading. mutex serialises cancel()
// against the completion step; it is never held during run().
class WorkPacket
{
public:
    WorkPacket() = default;
    virtual ~WorkPacket() = default;
    WorkPacket(const WorkPacket&) = delete;
    WorkPacket& operator=(const WorkPacket&) = delete;

    virtual void run() = 0;
    // Called once after a run that was not cancelled, on the running thread,
    // with mutex held.
    virtual void onFinished() {}
    // Publishes completion; overrides publish their own flag first, then call this.
    virtual void setFinished();
    // Priority pools run higher values first.
    virtual double getPriority() const { return 0.0; }
    // Any thread. Waits only for a completion step in progress, never for run();
    // a packet cancelled before a worker takes it is dropped unrun. Overrides
    // call this version first.
    virtual void cancel();
    virtual bool isCancelled() const { return cancelled.load(); }
    virtual bool isFinished() const { return finished.load(); }
    virtual bool isPoisonPill() const { return false; }

    // Splices the chain behind this packet: this packet, then the whole chain,
    // then this packet's former successors. An empty chain changes nothing.
    // Only before the packet is queued.
    void continueWith(const WorkChain& chain);

    // The completion step after a pool ran the packet; the caller holds mutex.
    // Returns whether the caller must now queue the successors (the run was not
    // cancelled and this packet was its group's last).
    bool completeRun();

    std::vector<std::shared_ptr<WorkPacket>> successors;
    // Shared by the members of a group; null: the packet decides alone.
    std::shared_ptr<std::atomic<int>> completionCounter;
    std::string name;
    // Groups work events on a timeline: ut::cityHash32 of name, or of a group's common name.
    int32_t nameHash = 0;
    std::mutex mutex;

protected:
    std::atomic<bool> cancelled{false};
    std::atomic<bool> finished{false};
};

// A packet that runs a function; an empty function does nothing.
class LambdaWorkPacket : public WorkPacket
{
public:
    explicit LambdaWorkPacket(std::function<void()> function) : function(std::move(function)) {}
    void run() override;

    std::function<void()> function;
};

// A packet whose function receives the running packet (to read its name or
// whether it was cancelled).
class SelfCallLambdaWorkPacket : public WorkPacket
{
public:
    using Function = std::function<void(SelfCallLambdaWorkPacket&)>;
    explicit SelfCallLambdaWorkPacket(Function function) : function(std::move(function)) {}
    void run() override;

    Function function;
};

// Ends the worker that takes it. Its priority of minus infinity puts it behind
// every other packet of a priority pool, so work queued before a stop is done.
class PoisonPill : public WorkPacket
{
public:
    void run() override {}
    double getPriority() const override;
    bool isPoisonPill() const override { return true; }
};

// Makers; the packet and its control block share one allocation. The named
// forms set nameHash to the name's hash.
std::shared_ptr<LambdaWorkPacket> make_work(std::function<void()> function);
std::shared_ptr<LambdaWorkPacket> make_work(const std::string& name, std::function<void()> function);
std::shared_ptr<SelfCallLambdaWorkPacket> make_self_call_work(SelfCallLambdaWorkPacket::Function function);
std::shared_ptr<SelfCallLambdaWorkPacket> make_self_call_work(const std::string& name,
                                                              SelfCallLambdaWorkPacket::Function function);

// The hash that groups work events of one name.
int32_t workNameHash(const std::string& name);

} // namespace ut
