#include "common/util/diagnostics/messagebox.h"

#include "common/util/diagnostics/log.h"
#include "common/util/localization.h"
#include "platform/console/console.h"
#include "platform/dialog/dialog.h"

#include <unistd.h>

#include <iostream>
#include <ostream>

namespace ut
{

namespace
{

void showBox(platform::MessageBoxIcon icon, const std::string& title, const std::string& message)
{
    // The log tells what the user was shown, also when the box never appears.
    Log::instance().fileStream() << message << std::endl;
    std::string translatedTitle = Localization::translate(title);
    // Straight to the descriptor: std::cerr may be redirected into the log.
    platform::writeToStandardError(translatedTitle + ": " + message + "\n");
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
