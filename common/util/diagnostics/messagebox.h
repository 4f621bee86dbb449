#pragma once

#include <string>

// Message boxes for the user. Each writes its text to the log file and to
// standard error, then shows it in a modal box when the program has a display
// (titles translated into the active language). Any thread; the box blocks the
// calling thread until it is closed.
namespace ut
{

// For errors that prevent the program from going on: after the box is closed it
// flushes the log and ends the process at once with exit status 1, without
// running static destructors while other threads still work.
[[noreturn]] void showErrorBox(const std::string& message);
// For errors after which the program goes on; returns when the box is closed.
void showErrorBoxAndContinue(const std::string& message);
// The same with the title "Warning" and the warning icon.
void showWarningBox(const std::string& message);

} // namespace ut
