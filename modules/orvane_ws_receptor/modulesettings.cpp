/*
 * Parses the module's settings text line by line into ModuleSettings: each line that is not blank
 * or a comment must be name=value, with a name from kKeys and a decimal number within that key's
 * range. The first bad line returns false with a message; fields no line names keep the caller's
 * values.
 */
#include "modulesettings.h"

#include <cstdlib>
#include <sstream>

namespace orvane_ws_receptor {

namespace {

struct Key {
    const char* name;
    uint64_t ModuleSettings::*field;
    uint64_t low;
    uint64_t high;
};

const Key kKeys[] = {
    {"timeout.connectSeconds", &ModuleSettings::connectSeconds, 1, 3600},
    {"timeout.callSeconds", &ModuleSettings::callSeconds, 1, 86400},
    {"limit.zipBytes", &ModuleSettings::zipBytes, 1, uint64_t{1} << 40},
    {"limit.answerBytes", &ModuleSettings::answerBytes, 1024, uint64_t{1} << 30},
    {"proxy.tunnelHttp", &ModuleSettings::tunnelHttp, 0, 1},
};

std::string Trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool Number(const std::string& text, const Key& key, uint64_t* value) {
    // Only plain digits, at most 15 of them, so strtoull cannot overflow; "030" reads as 30, while
    // "-1" or "1e3" are refused.
    if (text.empty() || text.size() > 15 || text.find_first_not_of("0123456789") != text.npos) {
        return false;
    }
    *value = std::strtoull(text.c_str(), nullptr, 10);
    return *value >= key.low && *value <= key.high;
}

}  // namespace

bool ParseModuleSettings(const std::string& text, ModuleSettings* settings, std::string* error) {
    std::istringstream lines(text);
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
        line = Trim(line);
        // Lines starting with # or ! are comments.
        if (line.empty() || line[0] == '#' || line[0] == '!') {
            continue;
        }
        const size_t equals = line.find('=');
        const std::string name = Trim(line.substr(0, equals));
        // A line without '=' gets an empty value, which Number refuses.
        const std::string value =
            equals == line.npos ? std::string() : Trim(line.substr(equals + 1));
        const Key* key = nullptr;
        for (const Key& known : kKeys) {
            key = name == known.name ? &known : key;
        }
        if (key == nullptr) {
            *error = "clave desconocida en la linea " + std::to_string(number) + ": " + name;
            return false;
        }
        // Writes straight into the member, so a key repeated later in the text overrides the
        // earlier line.
        if (!Number(value, *key, &(settings->*(key->field)))) {
            *error = name + " debe ser un numero de " + std::to_string(key->low) + " a " +
                     std::to_string(key->high);
            return false;
        }
    }
    return true;
}

}  // namespace orvane_ws_receptor
