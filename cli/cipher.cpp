// encrypt, decrypt and proxy: the component's text encryption and the proxy
// settings, which need no initialised installation.
#include "files.h"
#include "layout.h"
#include "requests.h"
#include "secrets.h"
#include "settings.h"
#include "system.h"
#include "texts.h"
#include "transaction.h"
#include "wsrecords.h"

namespace orvane::cli {

namespace {

// The longest text the crypto module encrypts.
constexpr size_t kMaxClearText = 255;

// The proxy password comes from its own variable: the user's password in
// ORVANE_PASSWORD must never end up in the proxy settings by mistake.
constexpr const char kProxyPasswordVariable[] = "ORVANE_PROXY_PASSWORD";

// The report of encrypt and decrypt: the text they made.
Report TextMade(const std::string& command, const std::string& componentText) {
    Report report;
    report.command = command;
    report.answer = ToTerminalText(componentText);
    report.message = command + "ed";
    report.lines.push_back(*report.answer);
    return report;
}

// The cipher text of a clear text given in the component's code page;
// false when the crypto module could not make one.
bool Encrypt(const std::string& clear, std::string* cipher) {
    char result[ORVANE_RESULT_BUFFER_SIZE] = "";
    orvaneClient::Transaction transaction;
    transaction.EncryptString(clear.c_str(), result);
    *cipher = result;
    return !cipher->empty();
}

const char kCryptoMissing[] =
    "the text could not be encrypted: the module qemo_common could not be loaded (see orvane "
    "check)";

}  // namespace

Report RunEncrypt(const Arguments& arguments) {
    if (!arguments.words.empty()) {
        return UsageError("encrypt", "the text to encrypt is never taken on the command line: " +
                                         std::string(kHowToGiveAPassword));
    }
    SecretSource source;
    source.file = arguments.passwordFile;
    source.environment = kProxyPasswordVariable;
    source.prompt = "Text to encrypt: ";
    source.what = "text to encrypt";
    std::string typed;
    std::string clear;
    std::string error;
    if (!ReadSecret(source, &typed, &error) ||
        !ToComponentText(typed, "the text to encrypt", &clear, &error)) {
        return UsageError("encrypt", error);
    }
    if (clear.size() > kMaxClearText) {
        return UsageError("encrypt", "the text to encrypt is longer than " +
                                         std::to_string(kMaxClearText) + " characters");
    }
    UseModuleFolder(arguments.modules, arguments.install);
    std::string cipher;
    if (!Encrypt(clear, &cipher)) {
        return Problem("encrypt", kExitFailed, kCryptoMissing);
    }
    return TextMade("encrypt", cipher);
}

Report RunDecrypt(const Arguments& arguments) {
    if (arguments.words.size() != 1) {
        return UsageError("decrypt", "decrypt takes one cipher text");
    }
    UseModuleFolder(arguments.modules, arguments.install);
    char result[ORVANE_RESULT_BUFFER_SIZE] = "";
    orvaneClient::Transaction transaction;
    transaction.DecryptString(arguments.words[0].c_str(), result);
    if (result[0] == '\0') {
        return Problem("decrypt", kExitFailed,
                       "the text does not decrypt: it is not a cipher text of this system, or "
                       "the module qemo_common could not be loaded (see orvane check)");
    }
    return TextMade("decrypt", result);
}

Report RunProxy(const Arguments& arguments) {
    const std::vector<std::string>& words = arguments.words;
    if (words.size() == 6) {
        return UsageError("proxy", "the proxy password is never taken on the command line: " +
                                       std::string(kHowToGiveAPassword));
    }
    if (words.size() != 5) {
        return UsageError("proxy", "proxy takes FILE ACTIVE ADDRESS PORT USER");
    }
    const std::string file = NativePath(words[0]);
    const std::string& active = words[1];
    const std::string& port = words[3];
    if (active != "true" && active != "false") {
        return UsageError("proxy", "ACTIVE must be true or false");
    }
    // The component would make a new file holding only the proxy settings:
    // a mistyped path would read as done while the installation is unchanged.
    std::string current;
    if (ReadWholeFile(file, &current) != FileState::kRead) {
        return Problem("proxy", kExitFailed,
                       file + " is not a readable settings file; nothing was written");
    }
    if (!port.empty() && port.find_first_not_of("0123456789") != std::string::npos) {
        return UsageError("proxy", "PORT must be a number");
    }
    std::string address;
    std::string user;
    std::string error;
    if (!ToComponentText(words[2], "the proxy address", &address, &error) ||
        !ToComponentText(words[4], "the proxy user", &user, &error)) {
        return UsageError("proxy", error);
    }
    // A password only for a user; stored as cipher text, never in clear.
    std::string cipher;
    if (!user.empty()) {
        SecretSource source;
        source.file = arguments.passwordFile;
        source.environment = kProxyPasswordVariable;
        source.prompt = "Proxy password of " + words[4] + ": ";
        source.what = "proxy password";
        std::string typed;
        std::string clear;
        if (!ReadSecret(source, &typed, &error) ||
            !ToComponentText(typed, "the proxy password", &clear, &error)) {
            return UsageError("proxy", error);
        }
        if (clear.size() > sizeof(InParameter::proxyPassword) - 1) {
            return UsageError("proxy", "the proxy password is longer than " +
                                           std::to_string(sizeof(InParameter::proxyPassword) - 1) +
                                           " characters");
        }
        UseModuleFolder(arguments.modules, arguments.install);
        if (!Encrypt(clear, &cipher)) {
            return Problem("proxy", kExitFailed,
                           std::string(kCryptoMissing) + "; nothing was written");
        }
    }
    orvaneClient::Transaction transaction;
    transaction.SaveProxySetting(file.c_str(), active.c_str(), address.c_str(), port.c_str(),
                                 user.c_str(), cipher.c_str());
    // The component does not say whether the file was written: read it back.
    std::string bytes;
    const bool read = ReadWholeFile(file, &bytes) == FileState::kRead;
    const SettingsView saved(bytes);
    if (!read || saved.Value(kProxyActiveKey) != active ||
        saved.Value(kProxyAddressKey) != address || saved.Value(kProxyPortKey) != port ||
        saved.Value(kProxyUserKey) != user || saved.Value(kProxyPasswordKey) != cipher) {
        return Problem("proxy", kExitFailed, "the proxy settings could not be written to " + file);
    }
    Report report;
    report.command = "proxy";
    report.message = "proxy settings written to " + file;
    report.file = file;
    report.files.push_back(file);
    report.lines.push_back(report.message + (cipher.empty() ? "" : " (the password encrypted)"));
    return report;
}

}  // namespace orvane::cli
