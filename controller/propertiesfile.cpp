#include "propertiesfile.h"

#include "platform/platform.h"
#include "textfile.h"

namespace orvane {

namespace {
const char* const kHeader[] = {
    "#ORVANE Modulo Cliente",
    "#Copyright (c) 2010 ORVANE, todos los derechos reservados.",
    "#Ultima Revision: 26/05/2010",
    "   ",
};
}  // namespace

bool PropertiesFile::Load(const std::string& path) {
    LineReader reader(path, /*stopAtCtrlZ=*/true);
    if (!reader.IsOpen()) {
        return false;
    }
    std::string line;
    while (reader.ReadLine(&line)) {
        size_t equals = line.find('=');
        if (equals == std::string::npos) {
            continue;
        }
        pairs_.emplace(line.substr(0, equals), line.substr(equals + 1));
    }
    return !reader.Failed();
}

bool PropertiesFile::GetValue(const std::string& key, std::string& value) const {
    auto found = pairs_.find(key);
    if (found == pairs_.end()) {
        return false;
    }
    value = found->second;
    return true;
}

void PropertiesFile::SetValue(const std::string& key, const std::string& value) {
    pairs_.emplace(key, value);
}

bool PropertiesFile::RemoveKey(const std::string& key) {
    return pairs_.erase(key) > 0;
}

bool PropertiesFile::Save(const std::string& path) const {
    std::string text;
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
    std::string bytes;
    AppendTextMode(bytes, text);
    return platform::WriteFileAtomically(path, bytes);
}

}  // namespace orvane
