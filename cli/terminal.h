// The terminal, where the command-line host needs it: whether a standard
// stream is one, and a prompt that does not echo what is typed. One
// implementation per platform (terminal_posix.cpp, terminal_windows.cpp).
#pragma once

#include <string>

namespace orvane::cli {

enum class StandardStream { kInput, kOutput, kError };

bool IsTerminal(StandardStream stream);

// Shows `prompt` on standard error and reads one line from the terminal
// without echoing it, in UTF-8 and without its line end. False when there is
// no terminal to read from or reading failed.
bool ReadHiddenLine(const std::string& prompt, std::string* line);

// Makes the terminal show the UTF-8 this program writes (a no-op where that
// is already so).
void PrepareTerminalOutput();

}  // namespace orvane::cli
