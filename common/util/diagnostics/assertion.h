#pragma once

#include <string>

// Reports a broken internal assumption and lets the caller go on: the text goes
// to the error channel and the debug ring stream every time; the first time a
// text occurs in the process it is also sent as a crash report of subtype
// "Assertion" with the calling thread's stack trace. Any thread.
void reportAssertion(const std::string& text);
