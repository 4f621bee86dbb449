#pragma once

#include <cstdio>
#include <string>
#include <sys/types.h>

// Asking the desktop and the system shell to do small things.
namespace platform
{

// Starts the desktop's opener (xdg-open) with the target as its one argument,
// without a shell. Returns 0 and the child's id, or the error number: EINVAL for
// an empty target or one starting with "-" (it would be read as an option).
int openWithDesktop(const std::string& target, pid_t& child);
// Waits until the child has ended and collects it.
void reapChild(pid_t child);

// A read pipe from a command line run by /bin/sh; null when it cannot be started.
std::FILE* openCommandPipe(const std::string& commandLine);
// Closes the pipe and waits for the command; its exit status is not looked at.
void closeCommandPipe(std::FILE* pipe);

// Sets a variable of the process environment; 0 or the error number. Not safe
// while other threads read the environment.
int setEnvironmentVariable(const std::string& name, const std::string& value);

// Reads the clipboard's text; the client installs one when it has a display.
using ClipboardReader = std::string (*)();
// Installs the reader (null removes it); returns the previous one.
ClipboardReader setClipboardReader(ClipboardReader reader);
// The installed reader's text, or an empty text when none is installed.
std::string clipboardText();

} // namespace platform
