/*
 * Holds the receptor's credentials. Load fills a map from lines of ruc:usuario:password, keyed by
 * the ruc and the usuario joined with no separator, and Check looks up a SOAP username, which must
 * be that same joined form, in the map.
 */
#include "users.h"

#include <fstream>

#include "crypto.h"

namespace receptor {

bool Users::Load(const std::string& path, std::string* error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read the users file " + path;
        return false;
    }
    // Earlier users are cleared only once the file opens. A bad line returns false with only the
    // lines before it loaded.
    passwords_.clear();
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        // As the error text states, kRucLength is 11 and kUsuarioLength is 8: first must be 11 and
        // second 20, so the password starts at 21 and must have at least one character. It runs to
        // the end of the line, colons included, and a repeated user keeps the last password.
        size_t first = line.find(':');
        size_t second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos || first != kRucLength ||
            second - first - 1 != kUsuarioLength || second + 1 >= line.size()) {
            *error = path + ":" + std::to_string(number) +
                     ": expected ruc (11 characters):usuario (8 characters):password";
            return false;
        }
        passwords_[line.substr(0, first) + line.substr(first + 1, kUsuarioLength)] =
            line.substr(second + 1);
    }
    if (passwords_.empty()) {
        *error = "the users file " + path + " names no user";
        return false;
    }
    return true;
}

bool Users::Check(const std::string& username, const std::string& password) const {
    // A username of the wrong length is refused before the lookup; SameSecret compares the
    // passwords.
    if (username.size() != kRucLength + kUsuarioLength) {
        return false;
    }
    auto found = passwords_.find(username);
    return found != passwords_.end() && SameSecret(found->second, password);
}

}  // namespace receptor
