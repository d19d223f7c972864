/*
 * Reads and edits settings text line by line. ForEachLine cuts the bytes at LF, up to the first
 * 0x1A byte, and hands each line's span to a visitor. SettingsView keeps the first value seen for
 * each key. ReplaceValue copies the bytes and changes only the value on the first line that begins
 * with "key=".
 */
#include "settings.h"

namespace orvane::cli {

namespace {

// Calls `visit(lineStart, lineLength)` for every line of `bytes` up to a
// 0x1A byte, the line end not counted.
template <typename Visit>
void ForEachLine(const std::string& bytes, Visit visit) {
    // The input ends at the first 0x1A byte, or at the end of the bytes when there is none.
    const size_t end = bytes.find('\x1A') == std::string::npos ? bytes.size() : bytes.find('\x1A');
    size_t start = 0;
    while (start < end) {
        size_t newline = bytes.find('\n', start);
        if (newline == std::string::npos || newline > end) {
            newline = end;
        }
        size_t length = newline - start;
        // A CR is dropped only when an LF right after it ended the line, so "a=1\r\nb=2" gives the
        // lines "a=1" and "b=2".
        if (newline < end && length > 0 && bytes[newline - 1] == '\r') {
            --length;
        }
        if (!visit(start, length)) {
            return;
        }
        // Moves past the LF; a line cut at end leaves start beyond end, and the loop stops.
        start = newline + 1;
    }
}

}  // namespace

SettingsView::SettingsView(const std::string& bytes) {
    ForEachLine(bytes, [&](size_t start, size_t length) {
        const std::string line = bytes.substr(start, length);
        const size_t equals = line.find('=');
        if (equals != std::string::npos) {
            // emplace does not replace an existing key, so the first line wins. A line without '='
            // is skipped, and "=x" gives the empty key.
            pairs_.emplace(line.substr(0, equals), line.substr(equals + 1));
        }
        return true;
    });
}

std::string SettingsView::Value(const std::string& key) const {
    auto found = pairs_.find(key);
    return found == pairs_.end() ? std::string() : found->second;
}

bool ReplaceValue(const std::string& bytes, const std::string& key, const std::string& value,
                  std::string* replaced) {
    bool done = false;
    ForEachLine(bytes, [&](size_t start, size_t length) {
        const std::string line = bytes.substr(start, length);
        // The line must start with exactly "key="; with key "a", the line "ab=1" does not match.
        if (line.compare(0, key.size() + 1, key + "=") != 0) {
            return true;
        }
        const size_t valueStart = start + key.size() + 1;
        *replaced = bytes;
        // Only the value bytes up to the line end are replaced, and the CR is kept: "a=1\r\n" with
        // value "2" becomes "a=2\r\n".
        replaced->replace(valueStart, start + length - valueStart, value);
        done = true;
        // Returning false stops the walk at the first matching line, so later lines naming the key
        // stay as they were.
        return false;
    });
    return done;
}

}  // namespace orvane::cli
