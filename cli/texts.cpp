/*
 * Stands between the user's UTF-8 and the component's Windows-1252 through the shared converters,
 * and makes paths fit for JSON; the XML conversion also rewrites the declared encoding.
 */
#include "texts.h"

#include "cp1252.h"

namespace orvane::cli {

// The strict conversion is tried first; only when it fails does a well-formedness check choose the
// message, telling a malformed input from a character Windows-1252 lacks.
bool ToComponentText(const std::string& typed, const std::string& what, std::string* text,
                     std::string* error) {
    if (orvane::shared::Utf8ToCp1252Strict(typed, text)) {
        return true;
    }
    *error = orvane::shared::IsWellFormedUtf8(typed)
                 ? what + " holds a character that Windows-1252, the component's code page, " +
                       "cannot hold; use only the letters of Western European languages"
                 : what + " is not UTF-8 text";
    return false;
}

std::string ToTerminalText(const std::string& componentText) {
    return orvane::shared::Cp1252ToUtf8(componentText);
}

std::string XmlToTerminal(const std::string& componentXml) {
    std::string xml = orvane::shared::Cp1252ToUtf8(componentXml);
    if (xml.compare(0, 5, "<?xml") != 0) {
        return xml;
    }
    const size_t end = xml.find("?>");
    const size_t name = xml.find("encoding", 5);
    if (end == std::string::npos || name == std::string::npos || name > end) {
        return xml;
    }
    const size_t open = xml.find_first_of("\"'", name);
    if (open == std::string::npos || open > end) {
        return xml;
    }
    // The closing quote must match the opening one and also lie inside the declaration;
    // encoding="windows-1252" becomes encoding="UTF-8".
    const size_t close = xml.find(xml[open], open + 1);
    if (close == std::string::npos || close > end) {
        return xml;
    }
    return xml.replace(open + 1, close - open - 1, "UTF-8");
}

std::string PathForJson(const std::string& path) {
    if (orvane::shared::IsWellFormedUtf8(path)) {
        return path;
    }
    std::string out;
    size_t i = 0;
    while (i < path.size()) {
        // The longest well-formed character starting here, if any.
        size_t length = 0;
        // Lengths grow from one and the first well-formed prefix wins: for E2 82 AC, one and two
        // bytes fail and three are taken.
        for (size_t n = 1; n <= 4 && i + n <= path.size(); ++n) {
            if (orvane::shared::IsWellFormedUtf8(path.substr(i, n))) {
                length = n;
                break;
            }
        }
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            ++i;
        } else {
            out.append(path, i, length);
            i += length;
        }
    }
    return out;
}

}  // namespace orvane::cli
