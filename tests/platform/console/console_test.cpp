#include "platform/console/console.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <thread>

TEST(WriteAll, WritesEveryByteEvenPastAPipesCapacity)
{
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const std::string text(300000, 'q');
    std::string received;
    std::thread reader([&] {
        char buffer[4096];
        ssize_t count;
        while ((count = ::read(ends[0], buffer, sizeof(buffer))) > 0)
            received.append(buffer, std::size_t(count));
    });
    EXPECT_TRUE(platform::writeAll(ends[1], text));
    ::close(ends[1]);
    reader.join();
    ::close(ends[0]);
    EXPECT_EQ(received, text);
}

TEST(WriteAll, FailsOnADescriptorThatCannotBeWritten)
{
    EXPECT_FALSE(platform::writeAll(-1, "x"));
    int readOnly = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(readOnly, 0);
    EXPECT_FALSE(platform::writeAll(readOnly, "x"));
    ::close(readOnly);
    EXPECT_TRUE(platform::writeAll(readOnly, ""));
}
