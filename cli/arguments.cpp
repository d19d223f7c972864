/*
 * Turns the words after the program's name into an Arguments record in one pass. Environment
 * values fill install, ruc, usuario and codigo first, so a matching option later in the words
 * replaces them. A word that is not an option, and every word after "--", becomes the command if
 * none is set yet, and otherwise one of the command's words. Options are flags, a refused secret
 * option, or one of the value options, given as "--name=value" or as "--name value".
 */
#include "arguments.h"

#include "system.h"

namespace orvane::cli {

namespace {

// Options that would put a secret where every user of the machine can read
// it (the process list) and where it outlives the command (shell history).
const char* const kSecretOptions[] = {"--password", "--proxy-password", "--clave"};

// Pairs an option's name with a pointer to the Arguments member it fills, so that one loop serves
// every value option.
struct ValueOption {
    const char* name;
    std::string Arguments::*field;
};
const ValueOption kValueOptions[] = {
    {"--install", &Arguments::install}, {"--modules", &Arguments::modules},
    {"--ruc", &Arguments::ruc},         {"--usuario", &Arguments::usuario},
    {"--codigo", &Arguments::codigo},   {"--password-file", &Arguments::passwordFile},
    {"--url", &Arguments::url},
};

}  // namespace

const char kHowToGiveAPassword[] =
    "give it in a file (--password-file FILE, \"-\" for standard input), in the environment "
    "(ORVANE_PASSWORD; ORVANE_PROXY_PASSWORD for the proxy password and the text to encrypt), "
    "or type it when asked";

bool ParseArguments(const std::vector<std::string>& words, Arguments* arguments,
                    std::string* error) {
    Arguments& a = *arguments;
    // These defaults go in before the loop, so an option given later wins: "--ruc 1" with
    // ORVANE_RUC set yields "1".
    a.install = EnvironmentText("ORVANE_INSTALL");
    a.ruc = EnvironmentText("ORVANE_RUC");
    a.usuario = EnvironmentText("ORVANE_USUARIO");
    a.codigo = EnvironmentText("ORVANE_CODIGO");
    for (const std::string& word : words) {
        if (word == "--json") {
            a.json = true;
        }
    }
    bool optionsEnded = false;
    for (size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // Options begin with "--" (and -h): a word with one dash is a value,
        // as a cipher text may begin with "-".
        const bool option = word.compare(0, 2, "--") == 0 || word == "-h";
        if (optionsEnded || !option) {
            if (a.command.empty()) {
                a.command = word;
            } else {
                a.words.push_back(word);
            }
            continue;
        }
        // After "--" every word goes to the command or its words, even a word that begins with
        // "--".
        if (word == "--") {
            optionsEnded = true;
            continue;
        }
        const size_t equals = word.find('=');
        const std::string name = word.substr(0, equals);
        // The test is on the name alone, so "--password=x" is refused just as "--password x" is,
        // and the error text never contains the value.
        for (const char* secret : kSecretOptions) {
            if (name == secret) {
                *error =
                    "passwords are never taken on the command line (every user of the "
                    "machine could read it in the process list, and it would stay in the "
                    "shell's history): " +
                    std::string(kHowToGiveAPassword);
                return false;
            }
        }
        if (word == "--json") {
            continue;
        }
        if (word == "--help" || word == "-h") {
            a.help = true;
            continue;
        }
        bool known = false;
        for (const ValueOption& option : kValueOptions) {
            if (name != option.name) {
                continue;
            }
            known = true;
            // With "=", the rest of the word is the value, so "--ruc=" gives an empty value.
            // Otherwise the next word is taken whatever it begins with, and i moves past it. A
            // repeated option keeps its last value.
            if (equals != std::string::npos) {
                a.*option.field = word.substr(equals + 1);
            } else if (i + 1 < words.size()) {
                a.*option.field = words[++i];
            } else {
                *error = "missing value after " + name;
                return false;
            }
        }
        if (!known) {
            *error = "unknown option " + name + " (a value that begins with \"--\" goes after --)";
            return false;
        }
    }
    return true;
}

}  // namespace orvane::cli
