/*
 * Builds one-line JSON text. JsonString quotes and escapes a string. JsonObject keeps its members
 * as comma-joined text, and every adder goes through Raw, so members appear in the order of the
 * calls, with no check for repeated names. Line wraps the accumulated members in braces.
 */
#include "json.h"

#include <cstdio>

namespace orvane::cli {

std::string JsonString(const std::string& utf8) {
    std::string out = "\"";
    // Reading unsigned bytes lets UTF-8 sequences at 0x80 and above pass through unchanged; only
    // the quote, the backslash and control bytes are escaped.
    for (unsigned char c : utf8) {
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char escaped[8];
                    std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                    out += escaped;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

JsonObject& JsonObject::Raw(const std::string& name, const std::string& json) {
    // The comma goes before every member but the first, so an object with no members prints as {}.
    if (!members_.empty()) {
        members_ += ",";
    }
    members_ += JsonString(name) + ":" + json;
    return *this;
}

JsonObject& JsonObject::Text(const std::string& name, const std::string& value) {
    return Raw(name, JsonString(value));
}

JsonObject& JsonObject::Number(const std::string& name, long long value) {
    return Raw(name, std::to_string(value));
}

JsonObject& JsonObject::Boolean(const std::string& name, bool value) {
    return Raw(name, value ? "true" : "false");
}

JsonObject& JsonObject::Null(const std::string& name) {
    return Raw(name, "null");
}

JsonObject& JsonObject::Texts(const std::string& name, const std::vector<std::string>& values) {
    std::string array;
    for (const std::string& value : values) {
        array += (array.empty() ? "" : ",") + JsonString(value);
    }
    return Raw(name, "[" + array + "]");
}

JsonObject& JsonObject::Objects(const std::string& name, const std::vector<JsonObject>& values) {
    std::string array;
    for (const JsonObject& value : values) {
        // Nested objects are embedded as their finished Line text, so they must be complete before
        // being passed here.
        array += (array.empty() ? "" : ",") + value.Line();
    }
    return Raw(name, "[" + array + "]");
}

std::string JsonObject::Line() const {
    return "{" + members_ + "}";
}

}  // namespace orvane::cli
