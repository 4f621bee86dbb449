// Worker pool overhead: many tiny packets pushed from one thread and run by the
// pool's workers, beside the same work cut into one std::async batch per
// worker. Each item, in both, is one step of a shared countdown whose last
// step wakes the waiting thread, so the difference is what the pool adds per
// packet: making it, queueing, taking, running and completing it.
#include "bench/support/pair.h"
#include "common/util/work/workerpool.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <future>
#include <mutex>
#include <vector>

namespace
{

constexpr int packetsPerRun = 10000;

// Counts items down from packetsPerRun; the last one wakes the waiter.
class Countdown
{
public:
    void reset() { remaining.store(packetsPerRun, std::memory_order_relaxed); }
    void step()
    {
        if (remaining.fetch_sub(1, std::memory_order_acq_rel) == 1)
        {
            std::lock_guard<std::mutex> lock(mutex);
            done = true;
            condition.notify_one();
        }
    }
    void wait()
    {
        std::unique_lock<std::mutex> lock(mutex);
        condition.wait(lock, [this] { return done; });
        done = false;
    }

private:
    std::atomic<int> remaining{0};
    std::mutex mutex;
    std::condition_variable condition;
    bool done = false;
};

void TinyPackets(benchmark::State& state)
{
    const int threads = int(state.range(0));
    ut::BaseWorkerPool<ut::WorkPacketQueue, false> pool("Bench", threads);
    Countdown poolCountdown;
    Countdown asyncCountdown;
    bench::runPair(
        state, packetsPerRun,
        [&] {
            poolCountdown.reset();
            for (int i = 0; i < packetsPerRun; ++i)
                pool.push(ut::make_work([&poolCountdown] { poolCountdown.step(); }));
            poolCountdown.wait();
        },
        [&] {
            asyncCountdown.reset();
            const std::function<void()> item = [&asyncCountdown] { asyncCountdown.step(); };
            std::vector<std::future<void>> batches;
            for (int t = 0; t < threads; ++t)
            {
                const int count = packetsPerRun / threads + (t < packetsPerRun % threads ? 1 : 0);
                batches.push_back(std::async(std::launch::async, [&item, count] {
                    for (int i = 0; i < count; ++i)
                        item();
                }));
            }
            asyncCountdown.wait();
            for (auto& batch : batches)
                batch.get();
        });
}
BENCHMARK(TinyPackets)->Arg(1)->Arg(4)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
