#include "platform/crash/crash.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>

#include <string>
#include <thread>

TEST(CrashSignals, EachFaultHasItsExceptionName)
{
    struct Case
    {
        int signal;
        int code;
        const char* name;
    };
    const Case cases[] = {
        {SIGSEGV, SEGV_MAPERR, "EXCEPTION_ACCESS_VIOLATION"},
        {SIGBUS, BUS_ADRALN, "EXCEPTION_DATATYPE_MISALIGNMENT"},
        {SIGBUS, BUS_OBJERR, "EXCEPTION_IN_PAGE_ERROR"},
        {SIGFPE, FPE_INTDIV, "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_INTOVF, "EXCEPTION_INT_OVERFLOW"},
        {SIGFPE, FPE_FLTDIV, "EXCEPTION_FLT_DIVIDE_BY_ZERO"},
        {SIGFPE, FPE_FLTOVF, "EXCEPTION_FLT_OVERFLOW"},
        {SIGFPE, FPE_FLTUND, "EXCEPTION_FLT_UNDERFLOW"},
        {SIGFPE, FPE_FLTRES, "EXCEPTION_FLT_INEXACT_RESULT"},
        {SIGFPE, FPE_FLTINV, "EXCEPTION_FLT_INVALID_OPERATION"},
        {SIGFPE, FPE_FLTSUB, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED"},
        {SIGFPE, 0, nullptr},
        {SIGILL, ILL_PRVOPC, "EXCEPTION_PRIV_INSTRUCTION"},
        {SIGILL, ILL_PRVREG, "EXCEPTION_PRIV_INSTRUCTION"},
        {SIGILL, ILL_ILLOPN, "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {SIGTRAP, TRAP_BRKPT, "EXCEPTION_BREAKPOINT"},
        {SIGTRAP, TRAP_TRACE, "EXCEPTION_SINGLE_STEP"},
        {SIGTRAP, SI_USER, nullptr},
        {SIGABRT, SI_TKILL, nullptr},
    };
    for (const auto& c : cases)
    {
        platform::crash::Fault fault;
        fault.signal = c.signal;
        fault.code = c.code;
        const char* name = platform::crash::exceptionName(fault);
        EXPECT_EQ(name ? std::string(name) : std::string("<none>"), c.name ? std::string(c.name) : std::string("<none>"))
            << c.signal << " " << c.code;
    }
}

TEST(CrashSignals, FaultJustBelowAPreparedStackIsAStackOverflow)
{
    std::thread([] {
        platform::crash::prepareThread();
        pthread_attr_t attributes;
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
        void* low = nullptr;
        std::size_t size = 0;
        pthread_attr_getstack(&attributes, &low, &size);
        pthread_attr_destroy(&attributes);
        const auto bottom = reinterpret_cast<std::uintptr_t>(low);

        EXPECT_TRUE(platform::crash::inStackGuard(bottom - 8));
        int local = 0;
        EXPECT_FALSE(platform::crash::inStackGuard(reinterpret_cast<std::uintptr_t>(&local)));
        EXPECT_FALSE(platform::crash::inStackGuard(0));

        platform::crash::Fault fault;
        fault.signal = SIGSEGV;
        fault.address = bottom - 8;
        EXPECT_STREQ(platform::crash::exceptionName(fault), "EXCEPTION_STACK_OVERFLOW");
        fault.address = 0;
        EXPECT_STREQ(platform::crash::exceptionName(fault), "EXCEPTION_ACCESS_VIOLATION");

        stack_t current{};
        sigaltstack(nullptr, &current);
        EXPECT_EQ(current.ss_flags & SS_DISABLE, 0);
    }).join();
}

TEST(CrashSignals, UnpreparedThreadKnowsNoStackBounds)
{
    std::thread([] { EXPECT_FALSE(platform::crash::inStackGuard(1u << 20)); }).join();
}
