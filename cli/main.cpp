// orvane: the command-line host of the controller library.
//
// It does what a host application does (initialises a Transaction on an
// installation folder with the user's credentials, runs one request,
// finalises, which seals the logs), and it makes and checks installation
// folders. Every command ends with one report: lines for people, or one
// JSON object for scripts, and a documented exit status (outcome.h).
#include <cstdio>

#include "arguments.h"
#include "check.h"
#include "files.h"
#include "help.h"
#include "init.h"
#include "report.h"
#include "requests.h"
#include "system.h"
#include "terminal.h"
#include "verifylog.h"

namespace {

using namespace orvane::cli;

struct Command {
    const char* name;
    Report (*run)(const Arguments&);
};
const Command kCommands[] = {
    {"init", RunInit},   {"check", RunCheck},          {"send", RunSend},
    {"query", RunQuery}, {"encrypt", RunEncrypt},      {"decrypt", RunDecrypt},
    {"proxy", RunProxy}, {"verify-log", RunVerifyLog},
};

// Paths typed by the user, in the platform's bytes; the installation
// folder absolute, since the component records it in its settings.
void PreparePaths(Arguments* arguments) {
    if (!arguments->install.empty()) {
        arguments->install = AbsolutePath(NativePath(arguments->install));
    }
    if (!arguments->modules.empty()) {
        arguments->modules = AbsolutePath(NativePath(arguments->modules));
    }
    if (!arguments->passwordFile.empty() && arguments->passwordFile != "-") {
        arguments->passwordFile = NativePath(arguments->passwordFile);
    }
}

}  // namespace

int main(int argc, char** argv) {
    PrepareTerminalOutput();
    Arguments arguments;
    std::string error;
    if (!ParseArguments(CommandLineWords(argc, argv), &arguments, &error)) {
        return Print(UsageError(arguments.command, error), arguments.json);
    }
    if (arguments.command == "help" || arguments.help) {
        std::string topic = arguments.command == "help"
                                ? (arguments.words.empty() ? "" : arguments.words[0])
                                : arguments.command;
        const char* text = HelpText(topic);
        if (text == nullptr) {
            return Print(UsageError("", "unknown command " + topic), arguments.json);
        }
        std::fputs(text, stdout);
        return kExitSuccess;
    }
    if (arguments.command.empty()) {
        return Print(UsageError("", "no command"), arguments.json);
    }
    PreparePaths(&arguments);
    for (const Command& command : kCommands) {
        if (arguments.command == command.name) {
            return Print(command.run(arguments), arguments.json);
        }
    }
    return Print(UsageError("", "unknown command " + arguments.command), arguments.json);
}
