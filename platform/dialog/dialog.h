#pragma once

#include <string>

// Modal message boxes of the desktop. Nothing is shown until a program with a
// display installs its presenter; until then the boxes are the log and standard
// error copies their callers write.
namespace platform
{

enum class MessageBoxIcon
{
    error,
    warning,
};

// Shows a modal box (UTF-8 title and text, one confirming button) and returns
// when the user has closed it. Called on any thread.
using MessageBoxPresenter = void (*)(MessageBoxIcon icon, const std::string& title, const std::string& text);

// Installs the presenter (null removes it); returns the previous one.
MessageBoxPresenter setMessageBoxPresenter(MessageBoxPresenter presenter);
// Shows the box through the installed presenter; false when none is installed.
bool presentMessageBox(MessageBoxIcon icon, const std::string& title, const std::string& text);

} // namespace platform
