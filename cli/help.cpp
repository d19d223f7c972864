/*
 * Keeps the usage text of the program and of each command as fixed strings. HelpText looks a text
 * up by command name: the empty name gives the program's text, and a name with no entry gives
 * null. The texts describe rules that other files enforce, such as the refusal of passwords as
 * arguments in RunEncrypt and RunProxy and the all-or-nothing init in MakeInstallationFiles, so a
 * change to one side has to be matched on the other.
 */
#include "help.h"

namespace orvane::cli {

namespace {

// The program's text, returned for the empty command name. Its list of commands and exit statuses
// covers every command, so a new command or status needs a line here as well as an entry in
// kHelps.
const char kProgram[] =
    "Usage: orvane COMMAND [ARGUMENTS] [OPTIONS]\n"
    "\n"
    "Sends documents to the receptor service and queries it through the orvane\n"
    "component, as a host application does.\n"
    "\n"
    "Commands (orvane COMMAND --help tells more):\n"
    "  init DIR [--url URL]    make an installation folder\n"
    "  check [DIR]             tell whether an installation works, and why not\n"
    "  send NUMBER ZIPFILE     send a ZIP file holding one XML document\n"
    "  query TEXT              run a query; prints the stored response file's path\n"
    "  encrypt                 print the cipher text of a text (for proxy.password)\n"
    "  decrypt CIPHER          print the clear text of a cipher text\n"
    "  proxy FILE ACTIVE ADDRESS PORT USER\n"
    "                          write the proxy settings into a settings file\n"
    "  verify-log [FILE...]    check the seal of sealed logs, block by block\n"
    "\n"
    "Options of every command:\n"
    "  --install DIR           the installation folder (default: $ORVANE_INSTALL)\n"
    "  --modules DIR           folder searched first for the outside modules\n"
    "                          (default: the installation folder; then the folder\n"
    "                          of the component itself)\n"
    "  --json                  print one JSON object as the last line of standard\n"
    "                          output instead of the text for people\n"
    "  --help                  this text, or a command's\n"
    "\n"
    "Passwords are never taken on the command line (any user of the machine can\n"
    "read it in the process list, and the shell keeps it in its history): an\n"
    "option or argument that would carry one is refused. A password comes from\n"
    "--password-file FILE (its first line; \"-\" reads standard input), from an\n"
    "environment variable (ORVANE_PASSWORD, ORVANE_PROXY_PASSWORD), from a prompt\n"
    "that does not echo when standard input is a terminal, or else from the first\n"
    "line of standard input. An environment variable is seen by the processes the\n"
    "shell starts and, on most systems, by the same user and root in the\n"
    "process's environment: prefer a file only you can read (chmod 600).\n"
    "\n"
    "Texts (transaction numbers, queries, credentials) are read as UTF-8 and\n"
    "handed to the component in Windows-1252; a text without a Windows-1252 form\n"
    "is refused. Paths are passed unchanged. Messages and XML are shown in UTF-8.\n"
    "\n"
    "Exit status:\n"
    "  0  success\n"
    "  1  the service refused the request (its CODE|MESSAGE is printed)\n"
    "  2  usage error: nothing was done\n"
    "  3  the request did not reach the service: fix the cause and run it again\n"
    "     (check: the installation is in order but the service does not answer)\n"
    "  4  the request may have reached the service: query before sending again\n"
    "  5  the component refused the installation (check: it does not work)\n"
    "  6  init, encrypt, decrypt or proxy could not do its work (verify-log: a\n"
    "     file cannot be read)\n"
    "  7  verify-log: not every block of the sealed logs verifies\n";

// The promise that nothing changes when either file exists rests on WriteNewFile creating files
// exclusively and on MakeInstallationFiles removing the logging file when the settings file fails.
const char kInit[] =
    "Usage: orvane init DIR [--url URL] [--json]\n"
    "\n"
    "Makes the installation folder DIR (and its parents): the reference\n"
    "log4cplus.properties, byte for byte, and application.properties from the\n"
    "template, with webservices.send set to URL (default: the template's, the\n"
    "local receptor service at http://127.0.0.1:18080/ol-ad-tobrisa-ws/\n"
    "ReceptorService.htm). The modules are not copied: the component uses those\n"
    "beside it (a module placed in DIR is used first). Never writes over an\n"
    "existing installation: when either file is there, nothing is changed.\n"
    "The first request then makes the working folders AttachIn, AttachOut,\n"
    "SourceIn and SourceOut in DIR.\n";

// Says that check changes nothing, which agrees with check.h's note that the command only reads
// the folder.
const char kCheck[] =
    "Usage: orvane check [DIR] [--install DIR] [--modules DIR] [--json]\n"
    "\n"
    "Tells whether the installation in DIR (default: --install or\n"
    "$ORVANE_INSTALL) works, and why not: whether its two settings files are\n"
    "there and readable, which of the seventeen required settings are missing,\n"
    "whether log4cplus.properties is the reference file byte for byte (the\n"
    "component checks its SHA-1 digest, line ends included), the working\n"
    "folders, whether each outside module loads and from where, which network\n"
    "adapter is configured and whether it exists, the proxy, and whether the\n"
    "service answers at its address (a GET of its WSDL). Changes nothing.\n"
    "\n"
    "Exit status 0 when all is well, 5 when the installation does not work, 3\n"
    "when it is in order but the service does not answer.\n";

// Exit status 7 covers content that does not verify; 6 covers a file that cannot be read, the same
// split ReadWholeFile makes between kRead and kUnreadable.
const char kVerifyLog[] =
    "Usage: orvane verify-log [FILE...] [--install DIR] [--json]\n"
    "\n"
    "Checks sealed logs block by block: each FILE, or else the installation's\n"
    "visor_sucesos.log and the dated archives the daily rotation made of it\n"
    "(visor_sucesos_YYYY_MM_DD.log). For each block: its position, its lines,\n"
    "the time span of its records, and whether its signature line matches the\n"
    "SHA-1 of its bytes; bytes after the last signature line (an append that\n"
    "never finished) are told apart. A digest cannot tell which line of a\n"
    "block changed, and it has no secret key: the seal shows changes made by\n"
    "anyone who does not also recompute the signature lines, not those of a\n"
    "determined forger. Blocks swapped or removed whole still verify one by\n"
    "one; a block whose records are older than the block before is marked.\n"
    "\n"
    "Exit status 0 when every block verifies and nothing follows the last one,\n"
    "7 when a block does not match, a file is not a sealed log or has unsealed\n"
    "bytes at its end, 6 when a file cannot be read.\n";

// The advice under exit status 4 is to query before sending again, so a send that may have arrived
// is not duplicated.
const char kSend[] =
    "Usage: orvane send NUMBER ZIPFILE [--install DIR] [--ruc R] [--usuario U]\n"
    "                  [--codigo C] [--password-file FILE] [--modules DIR] [--json]\n"
    "\n"
    "Sends ZIPFILE (one XML document) under the transaction number NUMBER and\n"
    "prints the service's acknowledgement XML, or the path of the file that holds\n"
    "it, or CODE|MESSAGE. The credentials default to $ORVANE_RUC, $ORVANE_USUARIO\n"
    "and $ORVANE_CODIGO; the password comes from --password-file, $ORVANE_PASSWORD,\n"
    "a prompt on a terminal, or standard input. On a terminal, a send that takes\n"
    "more than a second shows its elapsed time on standard error.\n"
    "\n"
    "Exit status 4 means the send may have reached the service: run\n"
    "orvane query NUMBER before sending it again.\n";

// Credentials and password are described by reference to send's text, so the two must stay alike.
const char kQuery[] =
    "Usage: orvane query TEXT [--install DIR] [--ruc R] [--usuario U] [--codigo C]\n"
    "                   [--password-file FILE] [--modules DIR] [--json]\n"
    "\n"
    "Runs the query TEXT (for instance a transaction number) and prints the path\n"
    "of the response file stored in the installation's SourceIn folder, or\n"
    "CODE|MESSAGE. Credentials and password as for send.\n";

// The 255-character limit matches kMaxClearText in cipher.cpp, and the variable named here is
// kProxyPasswordVariable, which RunEncrypt reads. RunEncrypt refuses any word on the command line.
const char kEncrypt[] =
    "Usage: orvane encrypt [--password-file FILE] [--modules DIR] [--json]\n"
    "\n"
    "Prints the cipher text of a text (at most 255 characters), as\n"
    "application.properties keeps proxy.password. The text comes from\n"
    "--password-file, $ORVANE_PROXY_PASSWORD, a prompt on a terminal, or standard\n"
    "input; never from the command line.\n";

// RunDecrypt takes exactly one word, so a cipher text that looks like an option needs the "--"
// shown here to reach it as that word.
const char kDecrypt[] =
    "Usage: orvane decrypt CIPHER [--modules DIR] [--json]\n"
    "\n"
    "Prints the clear text of a cipher text made by encrypt (or stored in\n"
    "proxy.password). The clear text is a secret: print it only where no one else\n"
    "reads. A cipher text that begins with \"--\" goes after --:\n"
    "orvane decrypt -- CIPHER.\n";

// The argument order is the order RunProxy reads words[0] to words[4]. A sixth word is refused as
// a password, and an empty USER skips the password prompt, so an empty cipher text is stored.
const char kProxy[] =
    "Usage: orvane proxy FILE ACTIVE ADDRESS PORT USER [--password-file FILE]\n"
    "                   [--modules DIR] [--json]\n"
    "\n"
    "Writes proxy.active (ACTIVE: true or false), proxy.address, proxy.port,\n"
    "proxy.user and proxy.password into the settings file FILE (usually the\n"
    "installation's application.properties). With a USER, the proxy password\n"
    "comes from --password-file, $ORVANE_PROXY_PASSWORD, a prompt on a terminal,\n"
    "or standard input, and is stored encrypted; give \"\" as USER for a proxy\n"
    "without authentication.\n";

// Pairs a command name with its usage text.
struct Help {
    const char* command;
    const char* text;
};
// Searched in this order, and the first match wins, so each name must appear once. The empty name
// maps to the program's text.
const Help kHelps[] = {
    {"", kProgram},    {"init", kInit},   {"check", kCheck},     {"verify-log", kVerifyLog},
    {"send", kSend},   {"query", kQuery}, {"encrypt", kEncrypt}, {"decrypt", kDecrypt},
    {"proxy", kProxy},
};

}  // namespace

// Case-sensitive linear search: "send" gives kSend, while "Send" or "help" gives nullptr.
const char* HelpText(const std::string& command) {
    for (const Help& help : kHelps) {
        if (command == help.command) {
            return help.text;
        }
    }
    // Null for any name without an entry, so callers must check the result before printing it.
    return nullptr;
}

}  // namespace orvane::cli
