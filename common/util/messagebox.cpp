#include "common/util/messagebox.h"

#include "common/util/localization.h"
#include "common/util/log.h"
#include "platform/dialog/dialog.h"

#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <ostream>

namespace ut
{

namespace
{

void writeToStandardError(const std::string& text)
{
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0)
    {
        ssize_t written = ::write(STDERR_FILENO, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return;
        data += written;
        left -= std::size_t(written);
    }
}

void showBox(platform::MessageBoxIcon icon, const std::string& title, const std::string& message)
{
    // The log tells what the user was shown, also when the box never appears.
    Log::instance().fileStream() << message << std::endl;
    std::string translatedTitle = Localization::translate(title);
    // Straight to the descriptor: std::cerr may be redirected into the log.
    writeToStandardError(translatedTitle + ": " + message + "\n");
    platform::presentMessageBox(icon, translatedTitle, message);
}

} // namespace

void showErrorBox(const std::string& message)
{
    showBox(platform::MessageBoxIcon::error, "Error"_T, message);
    std::cout.flush();
    Log::instance().fileStream().flush();
    ::_exit(1);
}

void showErrorBoxAndContinue(const std::string& message)
{
    showBox(platform::MessageBoxIcon::error, "Error"_T, message);
}

void showWarningBox(const std::string& message)
{
    showBox(platform::MessageBoxIcon::warning, "Warning"_T, message);
}

} // namespace ut
