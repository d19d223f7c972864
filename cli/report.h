// What a command tells: people read lines on standard output and
// explanations on standard error; with --json, scripts read one JSON object
// as the last line of standard output instead of the lines.
//
// The JSON object's members (all always present):
//   command      the command ("send", "query", "init", ...)
//   status       the exit status
//   outcome      a word for the exit status: success, refused, usage,
//                not-sent, maybe-sent, installation, failed
//   code         the request's return value, or null when no request ran
//   answer_code  the code of a CODE|MESSAGE answer (as the component or the
//                service gave it, e.g. "-102" or "0102"), or null
//   message      the message of that answer, or the tool's explanation
//   answer       the acknowledgement XML of a send, the text of encrypt and
//                decrypt, or null
//   file         the path of the acknowledgement or response file, or null
//   files        the files the command wrote (paths)
// plus, for check, "findings": [{"level", "subject", "text"}], and for
// verify-log, "logs": [{"file", "result", "broken", "tail_offset",
// "tail_bytes", "tail_lines", "blocks": [{"block", "offset", "bytes",
// "first_line", "last_line", "records", "first_time", "last_time",
// "signature", "digest", "verified", "out_of_order"}]}].
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "json.h"
#include "outcome.h"

namespace orvane::cli {

struct Report {
    std::string command;
    ExitStatus status = kExitSuccess;
    std::optional<int> code;
    std::optional<std::string> answerCode;
    std::string message;
    std::optional<std::string> answer;
    std::optional<std::string> file;
    std::vector<std::string> files;
    std::vector<JsonObject> findings;  // check only
    bool hasFindings = false;
    std::vector<JsonObject> logs;  // verify-log only
    bool hasLogs = false;

    std::vector<std::string> lines;  // for people: standard output
    std::vector<std::string> notes;  // for people: standard error
};

// Prints the report and returns its exit status.
int Print(const Report& report, bool json);

// A report of a command that could not do its work; `problem` is its
// message and is told on standard error.
Report Problem(const std::string& command, ExitStatus status, const std::string& problem);
// A report of a usage error: a problem, and where the usage is told.
Report UsageError(const std::string& command, const std::string& problem);

}  // namespace orvane::cli
