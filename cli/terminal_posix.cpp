// The terminal on POSIX systems: isatty, and a prompt with echo switched
// off through termios (switched back on also when the prompt is
// interrupted).
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>

#include "terminal.h"

namespace orvane::cli {

namespace {

struct termios g_savedMode;
volatile sig_atomic_t g_echoOff = 0;

// Ctrl+C at the prompt must not leave the terminal without echo.
void RestoreAndReraise(int signalNumber) {
    if (g_echoOff) {
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedMode);
    }
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

}  // namespace

bool IsTerminal(StandardStream stream) {
    switch (stream) {
        case StandardStream::kInput:
            return isatty(STDIN_FILENO) == 1;
        case StandardStream::kOutput:
            return isatty(STDOUT_FILENO) == 1;
        case StandardStream::kError:
            return isatty(STDERR_FILENO) == 1;
    }
    return false;
}

bool ReadHiddenLine(const std::string& prompt, std::string* line) {
    if (!IsTerminal(StandardStream::kInput) || tcgetattr(STDIN_FILENO, &g_savedMode) != 0) {
        return false;
    }
    struct termios hidden = g_savedMode;
    hidden.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    hidden.c_lflag |= ECHONL;
    const int signals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
    for (int s : signals) {
        signal(s, RestoreAndReraise);
    }
    // Echo off before the prompt shows: nothing typed after it is echoed.
    g_echoOff = 1;
    bool read = tcsetattr(STDIN_FILENO, TCSAFLUSH, &hidden) == 0;
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    line->clear();
    int c = 0;
    while (read && (c = std::getchar()) != EOF && c != '\n') {
        line->push_back(static_cast<char>(c));
    }
    if (c == EOF) {
        read = false;
    }
    tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedMode);
    g_echoOff = 0;
    for (int s : signals) {
        signal(s, SIG_DFL);
    }
    if (!line->empty() && line->back() == '\r') {
        line->pop_back();
    }
    return read;
}

void PrepareTerminalOutput() {}

}  // namespace orvane::cli
