// Entry of every test program: a fixed time zone and the classic locale, so
// that texts and times compare alike on every machine; SIGPIPE ignored like
// both programs do.
#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <locale>

int main(int argc, char** argv)
{
    setenv("TZ", "UTC", 1);
    tzset();
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());
    std::signal(SIGPIPE, SIG_IGN);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
