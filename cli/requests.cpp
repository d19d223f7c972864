/*
 * Carries out send and query through one Request. Run checks the words and the installation
 * folder, and converts the first word and the credentials to the component's text. It then
 * initialises a Transaction, notes the SourceIn folder's entries, makes the call while a Progress
 * line shows, and finalises. Describe turns the return value and the answer buffer into a Report
 * whose status comes from JudgeRequest. The files it lists are the SourceIn entries that were not
 * there before the call, plus the answer file. SourceIn is read only after InitialClass, because
 * the first start is what makes that folder.
 */
#include "requests.h"

#include <algorithm>
#include <set>
#include <vector>

#include "files.h"
#include "layout.h"
#include "progress.h"
#include "secrets.h"
#include "settings.h"
#include "system.h"
#include "texts.h"
#include "transaction.h"

namespace orvane::cli {

namespace {

// The answer buffers an automation client owns.
constexpr size_t kSendAnswerSize = 131072;
// Run picks one of these buffers by command and zero-fills it, so an answer shorter than the
// buffer reads as terminated text.
constexpr size_t kQueryAnswerSize = 4096;

struct Credentials {
    std::string ruc;
    std::string usuario;
    std::string password;
    std::string codigo;
};

// The user's credentials in the component's code page, the password read
// last so that nothing is asked for when the command is wrong anyway.
bool ReadCredentials(const Arguments& arguments, Credentials* credentials, std::string* error) {
    // Each entry ties a typed value to the field it fills. They are checked in the order ruc,
    // usuario, codigo, and the first one that is missing or cannot be converted stops the read
    // with its own message.
    struct Named {
        const std::string& typed;
        const char* name;
        const char* source;
        std::string* text;
    } named[] = {
        {arguments.ruc, "the ruc", "--ruc R or set ORVANE_RUC", &credentials->ruc},
        {arguments.usuario, "the usuario", "--usuario U or set ORVANE_USUARIO",
         &credentials->usuario},
        {arguments.codigo, "the codigo de envio", "--codigo C or set ORVANE_CODIGO",
         &credentials->codigo},
    };
    for (const Named& n : named) {
        if (n.typed.empty()) {
            *error = std::string(n.name) + " is missing: give " + n.source;
            return false;
        }
        if (!ToComponentText(n.typed, n.name, n.text, error)) {
            return false;
        }
    }
    SecretSource source;
    source.file = arguments.passwordFile;
    source.environment = "ORVANE_PASSWORD";
    // The prompt shows the usuario as typed, not its converted form.
    source.prompt = "Password of " + arguments.usuario + ": ";
    source.what = "password";
    std::string typed;
    return ReadSecret(source, &typed, error) &&
           ToComponentText(typed, "the password", &credentials->password, error);
}

// Splits at either '/' or the platform separator, so "out/F001.zip" gives "F001.zip" on every
// platform; a path with neither comes back unchanged.
std::string BaseName(const std::string& path) {
    const size_t separator = path.find_last_of(std::string("/") + kPathSeparator);
    return separator == std::string::npos ? path : path.substr(separator + 1);
}

// One request through an initialised Transaction, and what it wrote.
class Request {
  public:
    // Only a reference to the arguments is kept, so a Request must not outlive them; RunSend and
    // RunQuery use it as a temporary.
    Request(const Arguments& arguments, bool isSend) : arguments_(arguments), isSend_(isSend) {}
    Report Run();

  private:
    int Call(orvaneClient::Transaction& transaction, char* answer);
    std::string SourceIn() const;
    Report Describe(int r, const std::string& answer, const std::set<std::string>& before);

    const Arguments& arguments_;
    const bool isSend_;
    std::string number_;  // send: the transaction number; query: the query
    std::string zip_;
};

// Reads application.properties again on each call, so Describe sees the settings as they stand
// after the request; an absent key yields the empty text.
std::string Request::SourceIn() const {
    std::string bytes;
    ReadWholeFile(JoinPath(arguments_.install, kApplicationProperties), &bytes);
    return SettingsView(bytes).Value(kPathSourceInKey);
}

int Request::Call(orvaneClient::Transaction& transaction, char* answer) {
    // The Progress object lives only for the call, and its destructor ends the display as soon as
    // the component returns.
    Progress progress(isSend_ ? "sending " + BaseName(zip_) : std::string("querying"));
    return isSend_ ? transaction.SendFile(number_.c_str(), zip_.c_str(), answer)
                   : transaction.ReceiveFile(number_.c_str(), answer);
}

Report Request::Run() {
    const char* command = isSend_ ? "send" : "query";
    // send needs exactly a transaction number and a ZIP path; query needs exactly one text.
    const size_t wanted = isSend_ ? 2 : 1;
    if (arguments_.words.size() != wanted) {
        return UsageError(command, isSend_ ? "send takes a transaction number and a ZIP file"
                                           : "query takes one query text");
    }
    if (arguments_.install.empty()) {
        return UsageError(command,
                          "no installation folder: give --install DIR or set ORVANE_INSTALL");
    }
    std::string error;
    if (!ToComponentText(arguments_.words[0], isSend_ ? "the transaction number" : "the query",
                         &number_, &error)) {
        return UsageError(command, error);
    }
    if (isSend_) {
        // The ZIP path stays in the platform's file bytes and skips the component-text conversion
        // that the number goes through.
        zip_ = NativePath(arguments_.words[1]);
    }
    Credentials credentials;
    if (!ReadCredentials(arguments_, &credentials, &error)) {
        return UsageError(command, error);
    }

    UseModuleFolder(arguments_.modules, arguments_.install);
    orvaneClient::Transaction transaction;
    transaction.InitialClass(arguments_.install.c_str(), credentials.ruc.c_str(),
                             credentials.usuario.c_str(), credentials.password.c_str(),
                             credentials.codigo.c_str());
    // Once InitialClass has the password, it is overwritten in place with zero bytes of the same
    // length.
    credentials.password.assign(credentials.password.size(), '\0');
    // The first start makes SourceIn: it is known only now.
    const std::set<std::string> before = FolderEntries(SourceIn());
    std::vector<char> answer(isSend_ ? kSendAnswerSize : kQueryAnswerSize, '\0');
    const int r = Call(transaction, answer.data());
    // FinalizeClass runs before Describe, so the folder scan in Describe sees whatever the
    // finalisation wrote.
    transaction.FinalizeClass();
    return Describe(r, answer.data(), before);
}

Report Request::Describe(int r, const std::string& answer, const std::set<std::string>& before) {
    Report report;
    report.command = isSend_ ? "send" : "query";
    report.code = r;
    const std::string what =
        isSend_ ? "the send of " + arguments_.words[0] : "the query " + arguments_.words[0];
    std::string answerCode;
    std::string text = answer;
    if (r == 0) {
        // On success, a send answer that begins with '<' is taken as acknowledgement XML to print.
        // Any other success answer is a path, recorded as the report's file.
        if (isSend_ && text.compare(0, 1, "<") == 0) {
            report.answer = XmlToTerminal(text);
            // Its own last line end is the one the line gets when printed.
            std::string shown = *report.answer;
            if (!shown.empty() && shown.back() == '\n') {
                shown.pop_back();
            }
            report.lines.push_back(shown);
        } else {
            report.file = text;  // a path: the platform's bytes, unchanged
            report.lines.push_back(text);
        }
        report.message = isSend_ ? "the service accepted " + what : "the service answered";
    } else {
        // A failed answer has the form CODE|MESSAGE. When it is empty, one is built from r: r =
        // -102 with own text M gives "-102|M".
        if (text.empty()) {
            // The component left the answer as it was handed over.
            const char* own = MessageForEmptyAnswer(r);
            text = std::to_string(r) + "|" + (own == nullptr ? "" : own);
        }
        // Without a '|', substr(0, npos) makes the whole text the code and the message too: "-5"
        // gives code "-5" and message "-5".
        const size_t bar = text.find('|');
        answerCode = text.substr(0, bar);
        report.answerCode = answerCode;
        report.message = ToTerminalText(bar == std::string::npos ? text : text.substr(bar + 1));
        report.lines.push_back(ToTerminalText(text));
    }
    // On success answerCode stays empty, so the verdict then rests on r alone.
    const Verdict verdict = JudgeRequest(r, answerCode, what, isSend_);
    report.status = verdict.status;
    if (!verdict.explanation.empty()) {
        report.notes.push_back(verdict.explanation);
    }

    const std::string sourceIn = SourceIn();
    // A file is listed when its name was not among the entries noted before the call.
    for (const std::string& name : FolderEntries(sourceIn)) {
        if (before.count(name) == 0) {
            report.files.push_back(JoinPath(sourceIn, name));
        }
    }
    // The answer file is added unless exactly the same text is already in the list.
    if (report.file &&
        std::find(report.files.begin(), report.files.end(), *report.file) == report.files.end()) {
        report.files.push_back(*report.file);
    }
    return report;
}

}  // namespace

Report RunSend(const Arguments& arguments) {
    return Request(arguments, /*isSend=*/true).Run();
}

Report RunQuery(const Arguments& arguments) {
    return Request(arguments, /*isSend=*/false).Run();
}

}  // namespace orvane::cli
