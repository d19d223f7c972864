/*
 * Runs the verify-log command: it takes the typed files or, without any, an installation's
 * archives and running log, hands each to OrvaneVerifySealedLog and collects the blocks it reports
 * through a callback. Each block becomes a text line and a JSON object; each file gets a result
 * word and its summary counts. Totals of blocks and broken blocks across files make the closing
 * message, and the exit status puts unreadable files before altered ones.
 */
#include "verifylog.h"

#include <cstdio>
#include <string>
#include <vector>

#include "files.h"
#include "orvane_installation.h"
#include "orvane_sealcheck.h"
#include "system.h"
#include "texts.h"

namespace orvane::cli {

namespace {

// The running log's name: kEventLog with ".log" after it, the last file InstallationLogs lists.
const std::string kSealedLog = std::string(kEventLog) + ".log";

// visor_sucesos_YYYY_MM_DD.log: an archive the daily rotation made.
bool IsArchiveName(const std::string& name) {
    const std::string head = std::string(kEventLog) + "_";
    // Head plus 14 bytes: a 10-character YYYY_MM_DD date and the 4-character ".log"; the loop then
    // wants underscores at offsets 4 and 7 of the date and digits elsewhere.
    if (name.size() != head.size() + 14 || name.compare(0, head.size(), head) != 0 ||
        name.compare(name.size() - 4, 4, ".log") != 0) {
        return false;
    }
    for (size_t i = head.size(); i < head.size() + 10; ++i) {
        bool separator = i == head.size() + 4 || i == head.size() + 7;
        if (separator ? name[i] != '_' : (name[i] < '0' || name[i] > '9')) {
            return false;
        }
    }
    return true;
}

// The archives, oldest first (their names sort by date), then the log.
std::vector<std::string> InstallationLogs(const std::string& folder) {
    std::vector<std::string> logs;
    // Archives come in the order FolderEntries gives them; the running log is appended whether or
    // not it exists.
    for (const std::string& name : FolderEntries(folder)) {
        if (IsArchiveName(name)) {
            logs.push_back(JoinPath(folder, name));
        }
    }
    logs.push_back(JoinPath(folder, kSealedLog));
    return logs;
}

// The callback's context: each reported block is copied in by value.
struct Blocks {
    std::vector<OrvaneSealBlock> list;
};

std::string Span(const OrvaneSealBlock& block) {
    if (block.firstTime[0] == '\0') {
        return "no dated records";
    }
    return std::string(block.firstTime) + " .. " + block.lastTime;
}

JsonObject BlockJson(const OrvaneSealBlock& block, int number) {
    JsonObject json;
    json.Number("block", number)
        .Number("offset", block.offset)
        .Number("bytes", block.bytes)
        .Number("first_line", block.firstLine)
        .Number("last_line", block.lastLine)
        .Number("records", block.records);
    if (block.firstTime[0] != '\0') {
        json.Text("first_time", block.firstTime).Text("last_time", block.lastTime);
    } else {
        json.Null("first_time").Null("last_time");
    }
    return json.Text("signature", block.signature)
        .Text("digest", block.digest)
        .Boolean("verified", block.verified != 0)
        .Boolean("out_of_order", block.outOfOrder != 0);
}

}  // namespace

Report RunVerifyLog(const Arguments& arguments) {
    Report report;
    report.command = "verify-log";
    std::vector<std::string> files;
    for (const std::string& word : arguments.words) {
        // Typed words are UTF-8; NativePath turns them into the platform's path bytes before the
        // component opens them.
        files.push_back(NativePath(word));
    }
    // The installation is used only when no file was typed; with neither, the command stops with a
    // usage error.
    if (files.empty()) {
        if (arguments.install.empty()) {
            return UsageError("verify-log",
                              "no file and no installation folder: give the files, or the "
                              "installation with --install DIR or in ORVANE_INSTALL");
        }
        files = InstallationLogs(arguments.install);
    }
    int64_t blocks = 0;
    int64_t broken = 0;
    int altered = 0;
    int unreadable = 0;
    for (const std::string& file : files) {
        Blocks found;
        OrvaneSealSummary summary = {};
        // The captureless lambda converts to a plain function pointer, with &found passed through
        // as its context.
        const int result = OrvaneVerifySealedLog(
            file.c_str(),
            [](const OrvaneSealBlock* block, void* context) {
                static_cast<Blocks*>(context)->list.push_back(*block);
            },
            &found, &summary);
        JsonObject log;
        log.Text("file", PathForJson(file));
        std::vector<JsonObject> blockJson;
        // PathForJson also for the text lines, so a path that is not UTF-8 shows the same in both.
        const std::string shown = PathForJson(file);
        // An unreadable file adds nothing to the block totals and is not counted as altered; it
        // gets an empty block list.
        if (result == ORVANE_SEAL_UNREADABLE) {
            ++unreadable;
            report.lines.push_back(shown + ": cannot be read");
            log.Text("result", "unreadable");
            log.Objects("blocks", blockJson);
            report.logs.push_back(log);
            continue;
        }
        int number = 0;
        for (const OrvaneSealBlock& block : found.list) {
            ++number;
            char line[512];
            std::snprintf(line, sizeof(line), "%s: block %d, byte %lld, lines %lld-%lld, %s: %s%s",
                          shown.c_str(), number, static_cast<long long>(block.offset),
                          static_cast<long long>(block.firstLine),
                          static_cast<long long>(block.lastLine), Span(block).c_str(),
                          block.verified ? "verified" : "DOES NOT MATCH its signature line",
                          block.outOfOrder ? " (its records are older than the block before)" : "");
            report.lines.push_back(line);
            blockJson.push_back(BlockJson(block, number));
        }
        blocks += summary.blocks;
        broken += summary.broken;
        const char* word = "verified";
        // The word follows this order: no signature line, then an unsealed tail (kept as "broken"
        // when a block also fails), then a failing block; a file with no blocks stays "verified"
        // but is reported empty.
        if (result == ORVANE_SEAL_NOT_A_LOG) {
            word = "not-a-sealed-log";
            report.lines.push_back(shown + ": not a sealed log (no signature line)");
        } else if (summary.tailBytes > 0) {
            char line[256];
            std::snprintf(line, sizeof(line),
                          "%s: %lld unsealed bytes (%lld lines) after the last signature line, "
                          "from byte %lld",
                          shown.c_str(), static_cast<long long>(summary.tailBytes),
                          static_cast<long long>(summary.tailLines),
                          static_cast<long long>(summary.tailOffset));
            report.lines.push_back(line);
            word = result == ORVANE_SEAL_BROKEN ? "broken" : "unsealed-tail";
        } else if (result == ORVANE_SEAL_BROKEN) {
            word = "broken";
        } else if (summary.blocks == 0) {
            report.lines.push_back(shown + ": empty");
        }
        // Every result other than verified counts as altered, an unsealed tail or a file that is
        // not a sealed log included.
        if (result != ORVANE_SEAL_VERIFIED) {
            ++altered;
        }
        log.Text("result", word)
            .Number("broken", summary.broken)
            .Number("tail_offset", summary.tailOffset)
            .Number("tail_bytes", summary.tailBytes)
            .Number("tail_lines", summary.tailLines)
            .Objects("blocks", blockJson);
        report.logs.push_back(log);
    }
    char summary[256];
    std::snprintf(summary, sizeof(summary),
                  "%zu file(s), %lld block(s), %lld not matching their signature%s", files.size(),
                  static_cast<long long>(blocks), static_cast<long long>(broken),
                  altered > 0 ? "; NOT every block verifies" : "; every block verifies");
    report.message = summary;
    report.lines.push_back(summary);
    report.hasLogs = true;
    // Unreadable files outweigh altered ones: one of each gives kExitFailed.
    report.status = unreadable > 0 ? kExitFailed : altered > 0 ? kExitAltered : kExitSuccess;
    return report;
}

}  // namespace orvane::cli
