/*
 * Makes an installation folder from the program's reference files. RunInit checks that exactly one
 * folder was given, finds and reads the reference files, and verifies the logging file's digest.
 * It then optionally points the settings template at the --url address and refuses to go on if
 * either settings file already exists. Only after all that does it write both files and report the
 * path, the service address and the next commands. ServiceAddress validates and converts --url,
 * ShellWord quotes paths for the commands shown, and ProgramCall picks between the bare program
 * name and its full path.
 */
#include "init.h"

#include <cstdio>
#include <cstdlib>

#include "files.h"
#include "layout.h"
#include "settings.h"
#include "system.h"
#include "texts.h"
#include "wsrecords.h"

namespace orvane::cli {

namespace {

// The address as the settings hold it (Windows-1252), or false with `error`.
bool ServiceAddress(const std::string& typed, std::string* address, std::string* error) {
    if (typed.compare(0, 7, "http://") != 0 && typed.compare(0, 8, "https://") != 0) {
        *error = "--url must be an http:// or https:// address";
        return false;
    }
    // Checks the typed bytes before conversion: space, control bytes and DEL are rejected, while
    // bytes from 0x80 up pass to the conversion.
    for (unsigned char c : typed) {
        if (c <= ' ' || c == 0x7F) {
            *error = "--url must not hold spaces or control characters";
            return false;
        }
    }
    if (!ToComponentText(typed, "--url", address, error)) {
        return false;
    }
    // The limit is measured on the converted text, since that is what must fit the component's
    // request record.
    if (address->size() > kMaxServiceAddress) {
        *error = "--url is longer than the " + std::to_string(kMaxServiceAddress) +
                 " characters the component can send to";
        return false;
    }
    return true;
}

// A path as a shell word, for the commands shown to copy.
std::string ShellWord(const std::string& text) {
    // A word made only of these characters needs no quoting: "/opt/orvane" is returned as it is.
    if (text.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                               "/._-+:,@") == std::string::npos) {
        return text;
    }
    std::string quoted = "'";
    // Each single quote becomes '\'' (close, escaped quote, reopen), so "it's" yields 'it'\''s'.
    for (char c : text) {
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return quoted + "'";
}

// How to call this program in the commands shown: its bare name when PATH
// finds it, its path otherwise (as when it runs from the build folder).
std::string ProgramCall() {
    const std::string folder = ProgramFolder();
    const char* path = std::getenv("PATH");
    std::string list = path == nullptr ? std::string() : path;
    size_t start = 0;
    // The <= lets the entry after a trailing separator be visited; with PATH unset the list is
    // empty and the loop ends at once.
    while (start <= list.size()) {
        size_t end = list.find(kPathListSeparator, start);
        if (end == std::string::npos) {
            end = list.size();
        }
        // Empty PATH entries are skipped rather than compared, so an empty entry never matches the
        // program's folder.
        if (end > start && SameFolder(list.substr(start, end - start), folder)) {
            return "orvane";
        }
        start = end + 1;
    }
    // Quoted, because a folder with spaces must stay one word in the commands the user copies.
    return ShellWord(JoinPath(folder, "orvane"));
}

}  // namespace

Report RunInit(const Arguments& arguments) {
    if (arguments.words.size() != 1) {
        return UsageError("init", "init takes one folder: orvane init DIR [--url URL]");
    }
    // Made absolute because the folder is printed in commands meant to work from any directory.
    const std::string folder = AbsolutePath(NativePath(arguments.words[0]));
    auto fail = [](const std::string& problem) { return Problem("init", kExitFailed, problem); };

    ReferenceFiles reference;
    std::string error;
    if (!FindReferenceFiles(&reference, &error)) {
        return fail(error + "; the program is not installed whole");
    }
    std::string logging;
    std::string settings;
    // Any state other than kRead for either file stops the command before anything is written.
    if (ReadWholeFile(reference.logging, &logging) != FileState::kRead ||
        ReadWholeFile(reference.settingsTemplate, &settings) != FileState::kRead) {
        return fail("cannot read the reference files in " + reference.folder);
    }
    // The digest is checked before any file is made, so a damaged installation never copies a
    // logging file the component would refuse.
    if (!IsReferenceLogging(logging)) {
        return fail(reference.logging +
                    " is not the file the component requires (its SHA-1 digest differs); "
                    "reinstall the program");
    }
    if (!arguments.url.empty()) {
        std::string address;
        // A bad --url is a usage error (exit 2), not a failure of the command.
        if (!ServiceAddress(arguments.url, &address, &error)) {
            return UsageError("init", error);
        }
        std::string pointed;
        // settings is replaced only when the key line was found; without --url the template's own
        // address is kept.
        if (!ReplaceValue(settings, kServiceAddressKey, address, &pointed)) {
            return fail(reference.settingsTemplate + " has no " + kServiceAddressKey + " line");
        }
        settings = pointed;
    }

    const std::string settingsPath = JoinPath(folder, kApplicationProperties);
    const std::string loggingPath = JoinPath(folder, kLoggingProperties);
    // Both paths are checked before either is written, so an existing installation is never
    // half-overwritten.
    for (const std::string& path : {settingsPath, loggingPath}) {
        if (Exists(path)) {
            Report report = fail(folder + " already holds an installation (" + path +
                                 " exists); nothing was changed");
            report.notes.push_back("see whether it works with: " + ProgramCall() + " check " +
                                   ShellWord(folder));
            return report;
        }
    }
    if (!MakeInstallationFiles(folder, loggingPath, logging, settingsPath, settings, &error)) {
        return fail(error);
    }
    Report report;
    report.command = "init";
    report.files = {settingsPath, loggingPath};
    report.file = folder;
    report.message = "made an installation in " + folder;

    // Reads the address back from the text just written, so the report shows the --url value or,
    // without it, the template's value.
    const SettingsView view(settings);
    const std::string modules = BundledModuleFolder();
    const std::string orvane = ProgramCall();
    report.lines = {
        "Made an installation in " + folder + ":",
        "  " + settingsPath,
        "      the settings; requests go to " + ToTerminalText(view.Value(kServiceAddressKey)),
        "  " + loggingPath,
        "      the reference logging settings: keep it byte for byte as it is",
        "The modules are those beside the component, in " + modules + ";",
        "modules placed in the installation folder (or in --modules DIR) come first.",
        "",
        "Next:",
        "  " + orvane + " check " + ShellWord(folder),
        "  export ORVANE_INSTALL=" + ShellWord(folder) +
            " ORVANE_RUC=... ORVANE_USUARIO=... ORVANE_CODIGO=...",
        "  " + orvane + " send NUMBER FILE.zip   (asks for the password, or --password-file FILE)",
        "  " + orvane + " query NUMBER",
    };
    return report;
}

}  // namespace orvane::cli
