#pragma once

#include <atomic>
#include <memory>

namespace ut
{

class Thread;

// A watchdog for a main loop: the loop calls reset on every pass, and a thread
// named "HangDetector" reports a hang (error line and a "Hang" crash report)
// once the loop has been silent longer than the threshold. One report per
// stall; the next needs a reset first. It counts 1 ms sleeps, not clock time.
// Neither copyable nor movable; the owner holds it by pointer.
class HangDetector
{
public:
    // Seconds of silence that count as a hang. Starts no thread yet.
    explicit HangDetector(float threshold);
    // Ends the watchdog (after a report in progress) and joins it.
    ~HangDetector();
    HangDetector(const HangDetector&) = delete;
    HangDetector& operator=(const HangDetector&) = delete;

    // Starts the watchdog on the first call; restarts the count. Owner's thread.
    void reset();
    // Starts the watchdog thread.
    void initializeThread();

private:
    void watch();
    void report();

    float threshold;
    std::atomic<double> elapsed{0};
    std::atomic<bool> stopRequested{false};
    std::atomic<bool> reported{false};
    std::shared_ptr<Thread> thread;
};

} // namespace ut
