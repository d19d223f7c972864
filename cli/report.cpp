/*
 * Turns a Report into what the process prints: each note goes to standard error, then standard
 * output gets either the report's lines or the single JSON line that ToJson builds. ToJson writes
 * the members in a fixed order and gives null for each optional one that is empty. It adds
 * "findings" and "logs" only when their flags are set. Problem and UsageError build the reports of
 * commands that failed, and their message is also told as a note.
 */
#include "report.h"

#include <cstdio>

#include "texts.h"

namespace orvane::cli {

namespace {

JsonObject ToJson(const Report& report) {
    JsonObject json;
    json.Text("command", report.command)
        .Number("status", report.status)
        .Text("outcome", OutcomeWord(report.status));
    if (report.code) {
        json.Number("code", *report.code);
    } else {
        json.Null("code");
    }
    if (report.answerCode) {
        json.Text("answer_code", *report.answerCode);
    } else {
        json.Null("answer_code");
    }
    json.Text("message", report.message);
    if (report.answer) {
        json.Text("answer", *report.answer);
    } else {
        json.Null("answer");
    }
    if (report.file) {
        json.Text("file", PathForJson(*report.file));
    } else {
        json.Null("file");
    }
    // Each written path goes through PathForJson, as "file" does, so both members carry paths in
    // the same form.
    std::vector<std::string> files;
    for (const std::string& file : report.files) {
        files.push_back(PathForJson(file));
    }
    json.Texts("files", files);
    // Only the flag decides: a check with no findings still gets an empty array, while other
    // commands leave the member out.
    if (report.hasFindings) {
        json.Objects("findings", report.findings);
    }
    if (report.hasLogs) {
        json.Objects("logs", report.logs);
    }
    return json;
}

}  // namespace

int Print(const Report& report, bool json) {
    for (const std::string& note : report.notes) {
        std::fprintf(stderr, "orvane: %s\n", note.c_str());
    }
    if (json) {
        std::printf("%s\n", ToJson(report).Line().c_str());
    } else {
        for (const std::string& line : report.lines) {
            std::printf("%s\n", line.c_str());
        }
    }
    // The output is flushed before the status is handed back, so it reaches standard output before
    // the caller acts on that status.
    std::fflush(stdout);
    return report.status;
}

Report Problem(const std::string& command, ExitStatus status, const std::string& problem) {
    Report report;
    report.command = command;
    report.status = status;
    report.message = problem;
    report.notes.push_back(problem);
    return report;
}

Report UsageError(const std::string& command, const std::string& problem) {
    Report report = Problem(command, kExitUsage, problem);
    // For command "send" the note reads "run orvane send --help for the usage"; an empty command
    // gives "run orvane --help for the usage".
    report.notes.push_back("run orvane " + (command.empty() ? std::string() : command + " ") +
                           "--help for the usage");
    return report;
}

}  // namespace orvane::cli
