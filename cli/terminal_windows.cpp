// The terminal on Windows: a console is a terminal; the prompt switches the
// console's echo off and reads UTF-16, handed on as UTF-8.
#include <windows.h>

#include <cstdio>

#include "terminal.h"

namespace orvane::cli {

namespace {

// Maps each stream to its standard handle; a value outside the three enumerators gets
// INVALID_HANDLE_VALUE, which GetConsoleMode rejects.
HANDLE Handle(StandardStream stream) {
    switch (stream) {
        case StandardStream::kInput:
            return GetStdHandle(STD_INPUT_HANDLE);
        case StandardStream::kOutput:
            return GetStdHandle(STD_OUTPUT_HANDLE);
        case StandardStream::kError:
            return GetStdHandle(STD_ERROR_HANDLE);
    }
    return INVALID_HANDLE_VALUE;
}

}  // namespace

// GetConsoleMode succeeds only on a console handle, so a pipe or redirected file reads as no
// terminal.
bool IsTerminal(StandardStream stream) {
    DWORD mode = 0;
    return GetConsoleMode(Handle(stream), &mode) != 0;
}

bool ReadHiddenLine(const std::string& prompt, std::string* line) {
    HANDLE input = Handle(StandardStream::kInput);
    DWORD mode = 0;
    // Without a console there is no echo to switch off, so this fails before the prompt is shown.
    if (!GetConsoleMode(input, &mode)) {
        return false;
    }
    // Echo off before the prompt shows: nothing typed after it is echoed.
    SetConsoleMode(input, (mode & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
    std::fputs(prompt.c_str(), stderr);
    std::fflush(stderr);
    std::wstring typed;
    bool read = true;
    for (;;) {
        wchar_t unit = 0;
        DWORD count = 0;
        if (!ReadConsoleW(input, &unit, 1, &count, nullptr) || count == 0) {
            read = false;
            break;
        }
        if (unit == L'\n') {
            break;
        }
        // Enter arrives as CR LF: the CR is dropped and the LF ends the line.
        if (unit != L'\r') {
            typed.push_back(unit);
        }
    }
    SetConsoleMode(input, mode);
    // With echo off the Enter is not shown, so a line end is written to move past the prompt.
    std::fputs("\n", stderr);
    line->clear();
    if (!typed.empty()) {
        const int size = WideCharToMultiByte(
            CP_UTF8, 0, typed.data(), static_cast<int>(typed.size()), nullptr, 0, nullptr, nullptr);
        line->assign(static_cast<size_t>(size > 0 ? size : 0), '\0');
        if (size > 0) {
            WideCharToMultiByte(CP_UTF8, 0, typed.data(), static_cast<int>(typed.size()),
                                &(*line)[0], size, nullptr, nullptr);
        }
    }
    return read;
}

// Sets the console's output code page to UTF-8 for the rest of the process.
void PrepareTerminalOutput() {
    SetConsoleOutputCP(CP_UTF8);
}

}  // namespace orvane::cli
