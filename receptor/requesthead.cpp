/*
 * Gives the connection driver a quick, lenient reading of a raw HTTP request head. Parse takes the
 * method and the path from the request line, then collects every later line holding a colon as a
 * trimmed name and value pair. Header looks names up case-insensitively, first match first, and
 * ContentLength and ExpectsContinue are built on it. Each Parse clears the headers, so one object
 * can be reused for several heads.
 */
#include "requesthead.h"

#include <cctype>

namespace receptor {

namespace {

// Only space and tab are stripped in front; a trailing '\r' is stripped too, so CRLF lines lose
// their carriage return.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

bool SameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i]))) {
            return false;
        }
    }
    return true;
}

// Example: "POST /ws?wsdl HTTP/1.1" gives method "POST" and path "/ws". A line that starts with a
// space, or has no space at all, fails.
bool RequestHead::Parse(std::string_view head) {
    headers_.clear();
    size_t end = head.find('\n');
    std::string_view line = Trim(head.substr(0, end));
    size_t space = line.find(' ');
    if (space == std::string_view::npos || space == 0) {
        return false;
    }
    method_ = std::string(line.substr(0, space));
    std::string_view target = line.substr(space + 1);
    target = target.substr(0, target.find(' '));
    path_ = std::string(target.substr(0, target.find('?')));
    // Every line after the request line is scanned, including the empty one that ends the head;
    // any line without a colon is skipped.
    while (end != std::string_view::npos) {
        size_t start = end + 1;
        end = head.find('\n', start);
        line = head.substr(start, end == std::string_view::npos ? end : end - start);
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            continue;
        }
        headers_.emplace_back(std::string(Trim(line.substr(0, colon))),
                              std::string(Trim(line.substr(colon + 1))));
    }
    return true;
}

std::optional<std::string> RequestHead::Header(std::string_view name) const {
    for (const auto& header : headers_) {
        if (SameNoCase(header.first, name)) {
            return header.second;
        }
    }
    return std::nullopt;
}

std::optional<unsigned long long> RequestHead::ContentLength() const {
    std::optional<std::string> value = Header("Content-Length");
    // A value is accepted only as 1 to 18 decimal digits, which keeps stoull below its overflow;
    // any Transfer-Encoding header, whatever its value, gives no length.
    if (!value || Header("Transfer-Encoding") || value->empty() || value->size() > 18 ||
        value->find_first_not_of("0123456789") != std::string::npos) {
        return std::nullopt;
    }
    return std::stoull(*value);
}

bool RequestHead::ExpectsContinue() const {
    std::optional<std::string> value = Header("Expect");
    return value && SameNoCase(*value, "100-continue");
}

}  // namespace receptor
