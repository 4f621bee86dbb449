#include "common/util/diagnostics/messagebox.h"

#include "common/util/diagnostics/log.h"
#include "platform/dialog/dialog.h"
#include "tests/support/tempfolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <boost/filesystem/path.hpp>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

struct Shown
{
    platform::MessageBoxIcon icon;
    std::string title;
    std::string text;
};

std::vector<Shown> shown;

void recordingPresenter(platform::MessageBoxIcon icon, const std::string& title, const std::string& text)
{
    shown.push_back({icon, title, text});
}

// Installs the recording presenter for one test.
class PresenterScope
{
public:
    PresenterScope() : previous(platform::setMessageBoxPresenter(&recordingPresenter)) { shown.clear(); }
    ~PresenterScope() { platform::setMessageBoxPresenter(previous); }

private:
    platform::MessageBoxPresenter previous;
};

std::string readAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

std::string logPath;

// Stands in for the box: proves the log already holds the text when it shows.
void checkingPresenter(platform::MessageBoxIcon icon, const std::string& title, const std::string& text)
{
    bool logged = readAll(logPath).find(text) != std::string::npos;
    std::string line = std::string("presented ") + (icon == platform::MessageBoxIcon::error ? "error " : "warning ") +
                       title + (logged ? " after the log copy\n" : " before the log copy\n");
    (void)!::write(STDERR_FILENO, line.data(), line.size());
}

[[noreturn]] void showFatalError()
{
    Log::instance().initialize(boost::filesystem::path(logPath));
    platform::setMessageBoxPresenter(&checkingPresenter);
    // Other threads may still work: ending must not run exit handlers and static destructors.
    std::atexit([] {
        const char line[] = "exit handlers ran\n";
        (void)!::write(STDERR_FILENO, line, sizeof(line) - 1);
    });
    ut::showErrorBox("The galaxy folder cannot be read.");
}

} // namespace

TEST(MessageBox, ErrorAndWarningBoxesShowTheirTitlesIconsAndTextThenReturn)
{
    PresenterScope presenter;
    testing::internal::CaptureStderr();
    ut::showErrorBoxAndContinue("Crash in Video Driver detected.\nTry updating your video driver.");
    ut::showWarningBox("Low memory");
    std::string errors = testing::internal::GetCapturedStderr();

    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].icon, platform::MessageBoxIcon::error);
    EXPECT_EQ(shown[0].title, "Error");
    EXPECT_EQ(shown[0].text, "Crash in Video Driver detected.\nTry updating your video driver.");
    EXPECT_EQ(shown[1].icon, platform::MessageBoxIcon::warning);
    EXPECT_EQ(shown[1].title, "Warning");
    EXPECT_EQ(shown[1].text, "Low memory");
    EXPECT_EQ(errors, "Error: Crash in Video Driver detected.\nTry updating your video driver.\nWarning: Low memory\n");
}

TEST(MessageBox, WithoutAPresenterOnlyTheCopiesRemain)
{
    auto previous = platform::setMessageBoxPresenter(nullptr);
    testing::internal::CaptureStderr();
    ut::showWarningBox("No display here");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning: No display here\n");
    platform::setMessageBoxPresenter(previous);
}

TEST(MessageBoxDeathTest, FatalErrorBoxLogsShowsThenEndsWithStatusOne)
{
    test::TempFolder folder;
    logPath = folder.file("clientlog.txt");
    EXPECT_EXIT(showFatalError(), testing::ExitedWithCode(1),
                testing::AllOf(testing::HasSubstr("Error: The galaxy folder cannot be read.\n"
                                                  "presented error Error after the log copy\n"),
                               testing::Not(testing::HasSubstr("exit handlers ran"))));
    EXPECT_NE(readAll(logPath).find("| The galaxy folder cannot be read."), std::string::npos) << readAll(logPath);
}
