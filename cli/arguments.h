// The command line: one command, its words, and the options that any
// command may take. Passwords are never among them: an option that would
// carry one is refused before anything else happens.
#pragma once

#include <string>
#include <vector>

namespace orvane::cli {

struct Arguments {
    std::string command;             // empty when none was given
    std::vector<std::string> words;  // the command's own arguments
    std::string install;             // --install, else $ORVANE_INSTALL
    std::string modules;             // --modules
    std::string ruc;                 // --ruc, else $ORVANE_RUC
    std::string usuario;             // --usuario, else $ORVANE_USUARIO
    std::string codigo;              // --codigo, else $ORVANE_CODIGO
    std::string passwordFile;        // --password-file ("-": standard input)
    std::string url;                 // --url (init)
    bool json = false;
    bool help = false;
};

// Reads the words after the program's name. False, with `error` saying
// what is wrong (never repeating a value that was given), on a usage error;
// `arguments->json` is set whenever --json was among the words, so that
// even a usage error can be reported as JSON.
bool ParseArguments(const std::vector<std::string>& words, Arguments* arguments,
                    std::string* error);

// The text that says how to give a password instead of on the command line.
extern const char kHowToGiveAPassword[];

}  // namespace orvane::cli
