/*
 * Turns a fault plan's comma-separated text into a FaultPlan, checking each item and the rule that
 * at most one answer fault is chosen; Describe writes a plan back in the same syntax.
 */
#include "faultplan.h"

#include <cstdlib>

namespace receptor {

namespace {

// Digits only and at most nine of them, so strtol cannot overflow and signs or spaces fail; the
// range is inclusive.
bool ParseNumber(const std::string& text, long low, long high, int* value) {
    if (text.empty() || text.size() > 9 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    long number = std::strtol(text.c_str(), nullptr, 10);
    if (number < low || number > high) {
        return false;
    }
    *value = static_cast<int>(number);
    return true;
}

}  // namespace

std::string FaultPlan::Describe() const {
    std::string text;
    auto add = [&text](const std::string& item) { text += (text.empty() ? "" : ",") + item; };
    if (delayMs > 0) {
        add("delay=" + std::to_string(delayMs));
    }
    if (httpStatus != 0) {
        add("status=" + std::to_string(httpStatus));
    }
    if (malformed) {
        add("malformed");
    }
    if (drop) {
        add("drop");
    }
    if (truncated) {
        add("truncated");
    }
    if (bigAck) {
        add("big-ack");
    }
    return text.empty() ? "-" : text;
}

bool ParseFaultPlan(const std::string& text, FaultPlan* plan, std::string* error) {
    *plan = FaultPlan();
    int answers = 0;
    size_t pos = 0;
    // Using <= lets the item after the last comma be read; an empty item, from empty text or ",,",
    // falls through to the unknown-fault error.
    while (pos <= text.size()) {
        size_t comma = text.find(',', pos);
        std::string item = text.substr(pos, comma == std::string::npos ? comma : comma - pos);
        pos = comma == std::string::npos ? text.size() + 1 : comma + 1;
        size_t begin = item.find_first_not_of(' ');
        size_t end = item.find_last_not_of(' ');
        item = begin == std::string::npos ? std::string() : item.substr(begin, end - begin + 1);
        // Adds nothing, so "none,drop" still drops.
        if (item == "none") {
            continue;
        } else if (item.compare(0, 6, "delay=") == 0) {
            // A repeated delay or status keeps the last value.
            if (!ParseNumber(item.substr(6), 0, 600000, &plan->delayMs)) {
                *error = "delay takes milliseconds from 0 to 600000";
                return false;
            }
        } else if (item.compare(0, 7, "status=") == 0) {
            if (!ParseNumber(item.substr(7), 200, 599, &plan->httpStatus)) {
                *error = "status takes an HTTP status from 200 to 599";
                return false;
            }
            ++answers;
        } else if (item == "malformed") {
            plan->malformed = true;
            ++answers;
        } else if (item == "drop") {
            plan->drop = true;
            ++answers;
        } else if (item == "truncated") {
            plan->truncated = true;
            ++answers;
        } else if (item == "big-ack") {
            plan->bigAck = true;
        } else {
            *error = "unknown fault \"" + item + "\"";
            return false;
        }
    }
    // Repeats count too: "drop,drop" gives answers = 2 and is refused.
    if (answers > 1) {
        *error = "at most one of status, malformed, drop and truncated";
        return false;
    }
    return true;
}

}  // namespace receptor
