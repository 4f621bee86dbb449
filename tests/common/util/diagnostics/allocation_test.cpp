#include "common/util/diagnostics/allocation.h"

#include "common/util/diagnostics/debuginfo.h"
#include "tests/support/logcapture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizer builds keep the sanitizer's own operator new, which ends the
// program on an impossible size instead of throwing.
constexpr bool replacedOperators = false;
#else
constexpr bool replacedOperators = true;
#endif

std::string printed(const ut::AllocationStatistics& statistics)
{
    std::ostringstream text;
    statistics.print(text);
    return text.str();
}

// A C allocator stand-in: fails the next `failures` requests, then allocates.
int failures = 0;
std::vector<std::size_t> requests;

void* flakyAllocator(std::size_t size)
{
    requests.push_back(size);
    if (failures > 0)
    {
        --failures;
        return nullptr;
    }
    return std::malloc(size ? size : 1);
}

int handlerCalls = 0;

void countingHandler()
{
    ++handlerCalls;
}

void givingUpHandler()
{
    if (++handlerCalls == 2)
        std::set_new_handler(nullptr);
}

// Installs a new-handler for the test's duration.
class NewHandlerScope
{
public:
    explicit NewHandlerScope(std::new_handler handler) : previous(std::set_new_handler(handler)) { handlerCalls = 0; }
    ~NewHandlerScope() { std::set_new_handler(previous); }

private:
    std::new_handler previous;
};

} // namespace

TEST(AllocationStatistics, PrintsFiveZeroLinesWhenFresh)
{
    ut::AllocationStatistics statistics;
    EXPECT_EQ(printed(statistics), "allocations: 0\ndeallocations: 0\nmax: 0B\nallocated: 0B\ncurrent: 0B\n");
}

TEST(AllocationStatistics, TracksCountsTotalsAndThePeak)
{
    ut::AllocationStatistics statistics;
    statistics.recordAllocation(100);
    statistics.recordDeallocation(100);
    EXPECT_EQ(statistics.allocations, 1u);
    EXPECT_EQ(statistics.deallocations, 1u);
    EXPECT_EQ(statistics.allocated, 100u);
    EXPECT_EQ(statistics.current, 0);
    EXPECT_EQ(statistics.max, 100);

    statistics.recordAllocation(2000);
    statistics.recordAllocation(500);
    statistics.recordDeallocation(2000);
    EXPECT_EQ(statistics.max, 2500);
    EXPECT_EQ(printed(statistics), "allocations: 3\ndeallocations: 2\nmax: 2.5kB\nallocated: 2.6kB\ncurrent: 500B\n");
}

TEST(AllocationStatistics, AnUnmatchedDeallocationMakesCurrentNegativeAndLeavesMax)
{
    ut::AllocationStatistics statistics;
    statistics.recordDeallocation(300);
    EXPECT_EQ(statistics.current, -300);
    EXPECT_EQ(statistics.max, 0);
    EXPECT_NE(printed(statistics).find("current: -300B\n"), std::string::npos);
}

TEST(AllocationStatistics, LosesNoCountsUnderConcurrentRecording)
{
    ut::AllocationStatistics statistics;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i)
            {
                statistics.recordAllocation(8);
                statistics.recordDeallocation(8);
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(statistics.allocations, 40000u);
    EXPECT_EQ(statistics.deallocations, 40000u);
    EXPECT_EQ(statistics.allocated, 320000u);
    EXPECT_EQ(statistics.current, 0);
    EXPECT_GE(statistics.max, 8);
    EXPECT_LE(statistics.max, 32);
}

TEST(AllocationStatistics, GlobalRecordIsShared)
{
    auto before = ut::globalAllocationStatistics().allocations.load();
    ut::recordAllocation(10);
    ut::recordDeallocation(10);
    EXPECT_GE(ut::globalAllocationStatistics().allocations.load(), before + 1);
    std::ostringstream text;
    ut::printAllocationStatistics(text);
    EXPECT_EQ(text.str().rfind("allocations: ", 0), 0u);
}

TEST(Allocation, PassesEverySizeIncludingZeroToTheAllocatorUnchanged)
{
    failures = 0;
    requests.clear();
    for (std::size_t size : {std::size_t(0), std::size_t(1), std::size_t(4096)})
        std::free(ut::detail::allocate(size, &flakyAllocator));
    EXPECT_EQ(requests, (std::vector<std::size_t>{0, 1, 4096}));
}

TEST(Allocation, ReportsAFailureThenThrowsWithoutANewHandler)
{
    NewHandlerScope noHandler(nullptr);
    test::LogCapture errors(test::LogCapture::error);
    failures = 1;
    requests.clear();
    EXPECT_THROW(ut::detail::allocate(12345, &flakyAllocator), std::bad_alloc);
    EXPECT_EQ(requests.size(), 1u);

    auto text = errors.text();
    auto line = text.find("bad_alloc thrown for a size of 12345\n");
    ASSERT_NE(line, std::string::npos) << text;
    EXPECT_NE(text.find("=== STACKTRACE", line), std::string::npos) << text;
    auto ring = ut::dbgi::ringTail();
    line = ring.rfind("bad_alloc thrown for a size of 12345\n");
    ASSERT_NE(line, std::string::npos);
    EXPECT_NE(ring.find("=== STACKTRACE", line), std::string::npos);
}

TEST(Allocation, CallsTheNewHandlerAndRetriesAfterOneReport)
{
    NewHandlerScope handler(&countingHandler);
    test::LogCapture errors(test::LogCapture::error);
    failures = 3;
    requests.clear();
    std::free(ut::detail::allocate(64, &flakyAllocator));
    EXPECT_EQ(handlerCalls, 3);
    EXPECT_EQ(requests.size(), 4u);
    EXPECT_EQ(test::countOf(errors.text(), "bad_alloc thrown for a size of 64\n"), 1);
}

TEST(Allocation, ThrowsOnceTheNewHandlerUninstallsItself)
{
    NewHandlerScope handler(&givingUpHandler);
    failures = 100;
    EXPECT_THROW(ut::detail::allocate(64, &flakyAllocator), std::bad_alloc);
    EXPECT_EQ(handlerCalls, 2);
    failures = 0;
}

TEST(ReplacedOperatorNew, LogsTheImpossibleSizeWithATraceAndThrows)
{
    if (!replacedOperators)
        GTEST_SKIP() << "sanitizer build";
    test::LogCapture errors(test::LogCapture::error);
    void* volatile block = nullptr;
    EXPECT_THROW(block = ::operator new(SIZE_MAX), std::bad_alloc);
    EXPECT_EQ(block, nullptr);
    auto text = errors.text();
    auto line = text.find("bad_alloc thrown for a size of 18446744073709551615\n");
    ASSERT_NE(line, std::string::npos) << text;
    EXPECT_NE(text.find("=== STACKTRACE", line), std::string::npos);
    EXPECT_NE(ut::dbgi::ringTail().find("bad_alloc thrown for a size of 18446744073709551615\n"), std::string::npos);
}

TEST(ReplacedOperatorNew, RunsTheInstalledNewHandler)
{
    if (!replacedOperators)
        GTEST_SKIP() << "sanitizer build";
    EXPECT_EXIT(
        {
            std::set_new_handler([] {
                static const char text[] = "out-of-memory handler ran\n";
                (void)!::write(STDERR_FILENO, text, sizeof(text) - 1);
                std::_Exit(3);
            });
            void* volatile block = ::operator new(SIZE_MAX);
            (void)block;
            std::_Exit(0);
        },
        testing::ExitedWithCode(3), "bad_alloc thrown for a size of 18446744073709551615(.|\n)*out-of-memory handler ran");
}

// Caps the address space a little above what is in use and fills it, so that
// the failure report itself finds no memory; then asks for a small block.
[[noreturn]] void allocateWithNoMemoryLeft()
{
    std::ifstream statm("/proc/self/statm");
    std::uint64_t pages = 0;
    statm >> pages;
    statm.close();
    auto limit = rlim_t(pages * std::uint64_t(::sysconf(_SC_PAGESIZE)) + (std::uint64_t(64) << 20));
    rlimit cap{limit, limit};
    if (::setrlimit(RLIMIT_AS, &cap) != 0)
        std::_Exit(2);
    void* volatile last = nullptr;
    for (std::size_t size = std::size_t(1) << 20; size >= 16; size /= 2)
    {
        for (void* block = std::malloc(size); block; block = std::malloc(size))
            last = block;
    }
    (void)last;
    try
    {
        void* volatile block = ::operator new(256);
        (void)block;
    }
    catch (const std::bad_alloc&)
    {
        std::_Exit(0);
    }
    std::_Exit(1);
}

TEST(ReplacedOperatorNew, AFailureInsideTheReportEndsInBadAllocWithoutRecursion)
{
    if (!replacedOperators)
        GTEST_SKIP() << "sanitizer build";
    EXPECT_EXIT(allocateWithNoMemoryLeft(), testing::ExitedWithCode(0), "bad_alloc thrown for a size of 256\n");
}

TEST(ReplacedOperatorNew, DeleteAcceptsNullAndIgnoresTheSize)
{
    if (!replacedOperators)
        GTEST_SKIP() << "sanitizer build: a wrong size is a reported mismatch there";
    ::operator delete(nullptr);
    ::operator delete(nullptr, 16);
    ::operator delete(::operator new(10), 12345);
    ::operator delete(::operator new(0));
}
