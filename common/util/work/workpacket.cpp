#include "common/util/work/workpacket.h"

#include "common/util/diagnostics/timedlockguard.h"
#include "common/util/hash.h"

#include <limits>

namespace ut
{

void WorkPacket::setFinished()
{
    finished.store(true);
}

void WorkPacket::cancel()
{
    TimedLockGuard<std::mutex> guard(mutex, UT_LOCK_SITE, "mutex");
    cancelled.store(true);
}

bool WorkPacket::completeRun()
{
    const bool wasCancelled = cancelled.load();
    if (!wasCancelled)
        onFinished();
    setFinished();
    // Exactly one member of a group sees the counter go from 1 to 0.
    const bool last = !completionCounter || completionCounter->fetch_sub(1) == 1;
    return !wasCancelled && last;
}

void LambdaWorkPacket::run()
{
    if (function)
        function();
}

void SelfCallLambdaWorkPacket::run()
{
    if (function)
        function(*this);
}

double PoisonPill::getPriority() const
{
    return -std::numeric_limits<double>::infinity();
}

int32_t workNameHash(const std::string& name)
{
    return static_cast<int32_t>(cityHash32(name.data(), name.size()));
}

std::shared_ptr<LambdaWorkPacket> make_work(std::function<void()> function)
{
    return std::make_shared<LambdaWorkPacket>(std::move(function));
}

std::shared_ptr<LambdaWorkPacket> make_work(const std::string& name, std::function<void()> function)
{
    auto work = std::make_shared<LambdaWorkPacket>(std::move(function));
    work->name = name;
    work->nameHash = workNameHash(name);
    return work;
}

std::shared_ptr<SelfCallLambdaWorkPacket> make_self_call_work(SelfCallLambdaWorkPacket::Function function)
{
    return std::make_shared<SelfCallLambdaWorkPacket>(std::move(function));
}

std::shared_ptr<SelfCallLambdaWorkPacket> make_self_call_work(const std::string& name,
                                                              SelfCallLambdaWorkPacket::Function function)
{
    auto work = std::make_shared<SelfCallLambdaWorkPacket>(std::move(function));
    work->name = name;
    work->nameHash = workNameHash(name);
    return work;
}

} // namespace ut
