/*
 * Keeps "key=value" settings in a map. Load parses file lines into it through SetValue, so the
 * first line naming a key wins. GetValue, SetValue and RemoveKey read and edit the map, and Save
 * writes the header plus every pair back in one atomic replace.
 */
#include "propertiesfile.h"

#include "platform/platform.h"
#include "textfile.h"

namespace orvane {

namespace {
// Save writes these first, one per line. None of them holds an "=", so a later Load skips them
// all.
const char* const kHeader[] = {
    "#ORVANE Modulo Cliente",
    "#Copyright (c) 2010 ORVANE, todos los derechos reservados.",
    "#Ultima Revision: 26/05/2010",
    "   ",
};
}  // namespace

bool PropertiesFile::Load(std::string_view path) {
    LineReader reader(path, /*stopAtCtrlZ=*/true);
    if (!reader.IsOpen()) {
        return false;
    }
    String line;
    while (reader.ReadLine(&line)) {
        size_t equals = line.find('=');
        if (equals == String::npos) {
            continue;
        }
        const std::string_view text(line);
        // Splits at the first "=": for "a=b=c" the key is "a" and the value "b=c". A key repeated
        // later keeps its earlier value.
        SetValue(text.substr(0, equals), text.substr(equals + 1));
    }
    return !reader.Failed();
}

bool PropertiesFile::GetValue(std::string_view key, String& value) const {
    auto found = pairs_.find(key);
    if (found == pairs_.end()) {
        return false;
    }
    value = found->second;
    return true;
}

void PropertiesFile::SetValue(std::string_view key, std::string_view value) {
    if (pairs_.find(key) == pairs_.end()) {
        pairs_.emplace(String(key), String(value));
    }
}

bool PropertiesFile::RemoveKey(std::string_view key) {
    auto found = pairs_.find(key);
    if (found == pairs_.end()) {
        return false;
    }
    pairs_.erase(found);
    return true;
}

bool PropertiesFile::Save(std::string_view path) const {
    String text;
    for (const char* line : kHeader) {
        text += line;
        text += '\n';
    }
    for (const auto& pair : pairs_) {
        text += pair.first;
        text += '=';
        text += pair.second;
        text += '\n';
    }
    // Text mode: every LF, also one inside a value, is written as CR LF.
    String bytes;
    AppendTextMode(bytes, text);
    return platform::WriteFileAtomically(path, bytes);
}

}  // namespace orvane
