/*
 * Finds a secret by trying sources in a fixed order: the named file ("-" for standard input), the
 * environment variable, then a non-echoing prompt on a terminal or else a line of standard input.
 * An empty secret counts as none. A file that was named, or "-", never falls through to a later
 * source; it either yields the secret or fails with its own message.
 */
#include "secrets.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "arguments.h"
#include "system.h"
#include "terminal.h"

namespace orvane::cli {

namespace {

// The first line of `text`, without its line end.
std::string FirstLine(const std::string& text) {
    // When there is no '\n', find gives npos and the whole text is kept; "pw\r\nrest" gives "pw".
    std::string line = text.substr(0, text.find('\n'));
    if (!line.empty() && line.back() == '\r') {
        line.pop_back();
    }
    return line;
}

// Reads up to the first '\n' or end of input. It returns true once any byte was read, so a bare
// "\n" gives true with an empty line, which ReadSecret then turns down as empty.
bool ReadStandardInputLine(std::string* line) {
    line->clear();
    int c = 0;
    bool any = false;
    while ((c = std::getchar()) != EOF) {
        any = true;
        if (c == '\n') {
            break;
        }
        line->push_back(static_cast<char>(c));
    }
    *line = FirstLine(*line);
    return any;
}

}  // namespace

bool ReadSecret(const SecretSource& source, std::string* secret, std::string* error) {
    if (source.file == "-") {
        const bool read = IsTerminal(StandardStream::kInput) ? ReadHiddenLine(source.prompt, secret)
                                                             : ReadStandardInputLine(secret);
        if (!read || secret->empty()) {
            *error = "standard input holds no " + source.what;
            return false;
        }
        return true;
    }
    if (!source.file.empty()) {
        std::ifstream in(source.file, std::ios::binary);
        if (!in.is_open()) {
            *error = "cannot open the password file " + source.file;
            return false;
        }
        // The whole file is read, but only its first line becomes the secret.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (in.bad()) {
            *error = "cannot read the password file " + source.file;
            return false;
        }
        *secret = FirstLine(text);
        if (secret->empty()) {
            *error = "the password file " + source.file + " is empty";
            return false;
        }
        return true;
    }
    // A variable that is set but empty is treated as unset, and the search moves on to the prompt
    // or standard input.
    if (source.environment != nullptr) {
        const std::string value = EnvironmentText(source.environment);
        if (!value.empty()) {
            *secret = value;
            return true;
        }
    }
    if (IsTerminal(StandardStream::kInput)) {
        if (ReadHiddenLine(source.prompt, secret) && !secret->empty()) {
            return true;
        }
    } else if (ReadStandardInputLine(secret) && !secret->empty()) {
        return true;
    }
    *error = "no " + source.what + " was given: " + std::string(kHowToGiveAPassword);
    return false;
}

}  // namespace orvane::cli
