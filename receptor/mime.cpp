/*
 * Parses the MIME pieces an MTOM request needs: a Content-Type value into a lower-cased type and
 * its parameters, and a multipart body into parts. SplitMultipart walks the body one delimiter at
 * a time, gives each part's header block to ParseHeaders, and slices the part's body up to the
 * next CR LF delimiter. Malformed input returns false and is never repaired. Part bodies are views
 * into the caller's buffer, so they stay valid only while that buffer lives.
 */
#include "mime.h"

#include <cctype>

namespace receptor {

namespace {

std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) {
        return std::string();
    }
    size_t end = text.find_last_not_of(" \t");
    return text.substr(begin, end - begin + 1);
}

std::string Lower(std::string text) {
    for (char& c : text) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// Splits a block of CR LF lines into lower-cased names and trimmed values. A line starting with a
// space or tab continues the previous header and is joined to it with one space. Fails on a
// continuation with no header before it and on a line with no name before ':'. A repeated name
// keeps its last value, and an empty block gives no headers.
bool ParseHeaders(const std::string& block, std::map<std::string, std::string>* headers) {
    std::string name;
    size_t pos = 0;
    while (pos < block.size()) {
        size_t end = block.find("\r\n", pos);
        if (end == std::string::npos) {
            end = block.size();
        }
        std::string line = block.substr(pos, end - pos);
        // Steps over the CR LF; on a last line without one, pos passes the end and the loop stops.
        pos = end + 2;
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
            if (name.empty()) {
                return false;
            }
            (*headers)[name] += " " + Trim(line);
            continue;
        }
        size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) {
            return false;
        }
        name = Lower(Trim(line.substr(0, colon)));
        (*headers)[name] = Trim(line.substr(colon + 1));
    }
    return true;
}

}  // namespace

bool ParseContentType(const std::string& value, ContentType* result) {
    size_t semicolon = value.find(';');
    result->type = Lower(Trim(value.substr(0, semicolon)));
    result->params.clear();
    if (result->type.empty()) {
        return false;
    }
    // Each round starts on a ';'. Example: 'multipart/related; boundary="a;b"; type=text/xml'
    // gives boundary a;b, because quoted text may hold ';', and then type text/xml.
    size_t pos = semicolon;
    while (pos != std::string::npos && pos < value.size()) {
        ++pos;  // past ';'
        size_t equals = value.find('=', pos);
        if (equals == std::string::npos) {
            // A trailing ';' with nothing after it is accepted; any other text without '=' fails.
            return Trim(value.substr(pos)).empty();
        }
        std::string name = Lower(Trim(value.substr(pos, equals - pos)));
        pos = equals + 1;
        while (pos < value.size() && (value[pos] == ' ' || value[pos] == '\t')) {
            ++pos;
        }
        std::string text;
        if (pos < value.size() && value[pos] == '"') {
            ++pos;
            bool closed = false;
            while (pos < value.size()) {
                char c = value[pos++];
                // A backslash takes the next character literally, so a backslash before a quote
                // puts that quote into the value.
                if (c == '\\' && pos < value.size()) {
                    text += value[pos++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    text += c;
                }
            }
            if (!closed) {
                return false;
            }
            // Any text after the closing quote, up to the next ';', is ignored.
            pos = value.find(';', pos);
        } else {
            size_t end = value.find(';', pos);
            text = Trim(value.substr(pos, end == std::string::npos ? end : end - pos));
            pos = end;
        }
        if (name.empty()) {
            return false;
        }
        result->params[name] = text;
    }
    return true;
}

bool SplitMultipart(std::string_view body, const std::string& boundary, size_t maxParts,
                    std::vector<MimePart>* parts) {
    parts->clear();
    if (boundary.empty() || boundary.size() > 200) {
        return false;
    }
    const std::string delimiter = "--" + boundary;
    const std::string separator = "\r\n" + delimiter;
    size_t pos = 0;
    // A preamble before the first delimiter is skipped by finding the first CR LF delimiter; the
    // += 2 then lands pos on its '--'.
    if (body.compare(0, delimiter.size(), delimiter) != 0) {
        pos = body.find(separator);
        if (pos == std::string::npos) {
            return false;
        }
        pos += 2;
    }
    for (;;) {
        pos += delimiter.size();
        // A '--' right after a delimiter closes the body; a body that closes before any part
        // fails.
        if (body.compare(pos, 2, "--") == 0) {
            return !parts->empty();
        }
        while (pos < body.size() && (body[pos] == ' ' || body[pos] == '\t')) {
            ++pos;
        }
        if (body.compare(pos, 2, "\r\n") != 0) {
            return false;
        }
        pos += 2;
        size_t bodyStart;
        std::string headerBlock;
        // A blank line straight after the delimiter means the part has no headers and its body
        // starts there.
        if (body.compare(pos, 2, "\r\n") == 0) {
            bodyStart = pos + 2;
        } else {
            size_t headersEnd = body.find("\r\n\r\n", pos);
            if (headersEnd == std::string::npos) {
                return false;
            }
            headerBlock = std::string(body.substr(pos, headersEnd - pos));
            bodyStart = headersEnd + 4;
        }
        size_t next = body.find(separator, bodyStart);
        if (next == std::string::npos) {
            return false;
        }
        MimePart part;
        if (!ParseHeaders(headerBlock, &part.headers)) {
            return false;
        }
        part.body = body.substr(bodyStart, next - bodyStart);
        parts->push_back(std::move(part));
        // Checked after adding, so exactly maxParts parts succeed and one more fails.
        if (parts->size() > maxParts) {
            return false;
        }
        // Skips the CR LF so that pos sits on the next delimiter's '--' for the next round.
        pos = next + 2;
    }
}

std::string StripAngles(const std::string& id) {
    std::string trimmed = Trim(id);
    // Example: ' <part1> ' becomes 'part1'; a lone '<' or '<x' is only trimmed.
    if (trimmed.size() >= 2 && trimmed.front() == '<' && trimmed.back() == '>') {
        return trimmed.substr(1, trimmed.size() - 2);
    }
    return trimmed;
}

}  // namespace receptor
