// orvane: a command-line host for the controller library.
//
// It does what a host application does: initialises a Transaction on an
// installation folder with the user's credentials, runs one request, prints
// the answer and finalises (which seals the logs).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "orvane_api.h"
#include "transaction.h"

namespace {

const char kUsage[] =
    "Usage: orvane [options] COMMAND [ARGUMENTS]\n"
    "\n"
    "Commands:\n"
    "  send NUMBER ZIPFILE   send a ZIP file holding one XML document under a\n"
    "                        transaction number; prints the acknowledgement XML,\n"
    "                        the path of its file, or CODE|MESSAGE\n"
    "  query TEXT            run a query; prints the path of the stored response\n"
    "                        file or CODE|MESSAGE\n"
    "  encrypt TEXT          print the cipher text of TEXT (for proxy.password)\n"
    "  decrypt TEXT          print the clear text of a cipher text\n"
    "  proxy FILE ACTIVE ADDRESS PORT USER PASSWORD\n"
    "                        write the five proxy settings into FILE\n"
    "\n"
    "Options:\n"
    "  --install DIR     installation folder (holds application.properties and\n"
    "                    log4cplus.properties); default: $ORVANE_INSTALL\n"
    "  --modules DIR     folder searched first for the outside modules\n"
    "                    (default: the installation folder)\n"
    "  --ruc R --usuario U --password P --codigo C\n"
    "                    the user's credentials (default: $ORVANE_RUC,\n"
    "                    $ORVANE_USUARIO, $ORVANE_PASSWORD, $ORVANE_CODIGO)\n"
    "  --help            this text\n"
    "\n"
    "Exit status: 0 when the request returned 0, 1 otherwise, 2 for usage errors.\n"
    "The request's return code is printed on standard error as \"r=CODE\".\n";

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : value;
}

int Usage(const char* problem) {
    std::fprintf(stderr, "orvane: %s\n\n%s", problem, kUsage);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::string install = Env("ORVANE_INSTALL");
    std::string modules;
    std::string ruc = Env("ORVANE_RUC");
    std::string usuario = Env("ORVANE_USUARIO");
    std::string password = Env("ORVANE_PASSWORD");
    std::string codigo = Env("ORVANE_CODIGO");
    std::vector<std::string> words;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                return false;
            }
            out = argv[++i];
            return true;
        };
        bool ok = true;
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (arg == "--install") {
            ok = value(install);
        } else if (arg == "--modules") {
            ok = value(modules);
        } else if (arg == "--ruc") {
            ok = value(ruc);
        } else if (arg == "--usuario") {
            ok = value(usuario);
        } else if (arg == "--password") {
            ok = value(password);
        } else if (arg == "--codigo") {
            ok = value(codigo);
        } else if (arg.rfind("--", 0) == 0) {
            return Usage(("unknown option " + arg).c_str());
        } else {
            words.push_back(arg);
        }
        if (!ok) {
            return Usage(("missing value after " + arg).c_str());
        }
    }
    if (words.empty()) {
        return Usage("no command");
    }
    const std::string command = words[0];
    OrvaneSetModuleFolder(modules.empty() ? install.c_str() : modules.c_str());

    orvaneClient::Transaction transaction;
    int r = 0;
    if (command == "encrypt" || command == "decrypt") {
        if (words.size() != 2) {
            return Usage("encrypt and decrypt take one text");
        }
        char result[512];
        if (command == "encrypt") {
            transaction.EncryptString(words[1].c_str(), result);
        } else {
            transaction.DecryptString(words[1].c_str(), result);
        }
        std::printf("%s\n", result);
        return result[0] == '\0' ? 1 : 0;
    }
    if (command == "proxy") {
        if (words.size() != 7) {
            return Usage("proxy takes FILE ACTIVE ADDRESS PORT USER PASSWORD");
        }
        transaction.SaveProxySetting(words[1].c_str(), words[2].c_str(), words[3].c_str(),
                                     words[4].c_str(), words[5].c_str(), words[6].c_str());
        return 0;
    }
    if (command != "send" && command != "query") {
        return Usage(("unknown command " + command).c_str());
    }
    if ((command == "send" && words.size() != 3) || (command == "query" && words.size() != 2)) {
        return Usage("wrong number of arguments");
    }

    transaction.InitialClass(install.c_str(), ruc.c_str(), usuario.c_str(), password.c_str(),
                             codigo.c_str());
    // The answer buffers an automation client would get.
    std::vector<char> answer(command == "send" ? 131072 : 4096, '\0');
    std::memcpy(answer.data(), "  ", 3);
    if (command == "send") {
        r = transaction.SendFile(words[1].c_str(), words[2].c_str(), answer.data());
    } else {
        r = transaction.ReceiveFile(words[1].c_str(), answer.data());
    }
    transaction.FinalizeClass();
    std::printf("%s\n", answer.data());
    std::fprintf(stderr, "r=%d\n", r);
    return r == 0 ? 0 : 1;
}
