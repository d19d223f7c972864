/*
 * Checks an installation folder as the component would judge it, and gathers each finding as a
 * terminal line and as a JSON object in one Report. RunCheck picks the folder and hands it to
 * InstallationCheck, whose Run calls the checks in a fixed order. The settings check comes first,
 * because the working-folder, adapter and service checks read the bytes it stores. The module
 * check comes before the adapter and service checks, which call into the loaded modules or look
 * beside them. The count of problems, together with whether the service answered, sets the
 * report's status and closing message.
 */
#include "check.h"

#include <algorithm>

#include "files.h"
#include "layout.h"
#include "serviceprobe.h"
#include "settings.h"
#include "system.h"
#include "texts.h"
#include "transaction.h"
#include "wsrecords.h"

namespace orvane::cli {

namespace {

// The outside modules and the entry points the component calls in each,
// in the order of ModuleIndex.
enum ModuleIndex { kWinipcfg, kCommon, kSoapClient, kModuleCount };
// entryPoints holds up to four names. A module with fewer has the rest left null by aggregate
// initialisation, and CheckModules skips those null entries.
struct KnownModule {
    const char* name;
    const char* role;
    const char* entryPoints[4];
};
const KnownModule kModules[] = {
    {"qemo_winipcfg",
     "the network adapters",
     {"Winipcfg_GetNicAll", "Winipcfg_GetNicDefault", "Winipcfg_GetIP", "Winipcfg_GetMAC"}},
    {"qemo_common",
     "text encryption and the ZIP check",
     {"DoEncryptStr", "DoDecryptStr", "XValidateZip"}},
    {"orvane_ws_receptor", "the SOAP client", {"gSoapEnvio", "gSoapRecepcion"}},
};

// The longest service address the request record holds.
// Shorter stored proxy passwords are clear text (the component encrypts
// them at the next request); longer ones are cipher text.

std::string Plural(size_t count, const char* one, const char* many) {
    // Puts the count before the word: Plural(1, "setting", "settings") gives "1 setting", and
    // Plural(3, ...) gives "3 settings".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// Cuts at the last "/" or kPathSeparator, whichever comes later: "/opt/x/lib/m.so" gives
// "/opt/x/lib". A name with no separator gives an empty string.
std::string FolderOf(const std::string& file) {
    const size_t separator = file.find_last_of(std::string("/") + kPathSeparator);
    return separator == std::string::npos ? std::string() : file.substr(0, separator);
}

class InstallationCheck {
  public:
    InstallationCheck(std::string folder, std::string moduleOption)
        : folder_(std::move(folder)), moduleOption_(std::move(moduleOption)) {}

    Report Run();

  private:
    // The order of the levels indexes kWords and kColumns in Add, so it must stay in step with
    // both arrays.
    enum class Level { kOk, kNote, kProblem };

    void Add(Level level, const std::string& subject, const std::string& text);
    bool CheckSettings();
    void CheckWorkingFolders();
    void CheckLogging();
    void CheckModules();
    void CheckAdapter();
    bool ProxyTarget(ServiceTarget* target);
    void CheckService();
    void CheckErrorFile();

    std::string folder_;
    std::string moduleOption_;
    std::string moduleFolder_;
    // Holds the bytes of application.properties read by CheckSettings. The later checks build
    // their SettingsView from these bytes, so Run calls them only after a successful read.
    std::string settingsBytes_;
    bool settingsRead_ = false;
    // CheckModules sets an entry only for a module that loaded with all its entry points.
    // CheckAdapter and CheckService test the handle before use.
    ModuleLoad modules_[kModuleCount];

    Report report_;
    size_t problems_ = 0;
    // Stays false whenever no probe was made, for example when the address is empty or the proxy
    // settings are faulty.
    bool serviceAnswers_ = false;
};

void InstallationCheck::Add(Level level, const std::string& subject, const std::string& text) {
    static const char* const kWords[] = {"ok", "note", "problem"};
    static const char* const kColumns[] = {"  ok       ", "  note     ", "  PROBLEM  "};
    const int index = static_cast<int>(level);
    // Each finding is written twice, as a padded line and as a JSON object, so both outputs list
    // the same findings in the same order. Only kProblem raises the count that decides the exit
    // status.
    report_.lines.push_back(kColumns[index] + subject + ": " + text);
    JsonObject finding;
    finding.Text("level", kWords[index]).Text("subject", subject).Text("text", text);
    report_.findings.push_back(finding);
    if (level == Level::kProblem) {
        ++problems_;
    }
}

bool InstallationCheck::CheckSettings() {
    const std::string path = JoinPath(folder_, kApplicationProperties);
    // Any outcome but kRead returns false. Run then skips the working folders, and, because
    // settingsRead_ stays false, it also skips the adapter and service checks.
    switch (ReadWholeFile(path, &settingsBytes_)) {
        case FileState::kMissing:
            Add(Level::kProblem, kApplicationProperties,
                "missing, so the component refuses the installation (-50); make a new "
                "installation with orvane init, or copy it from the one this was made from");
            return false;
        case FileState::kNotAFile:
            Add(Level::kProblem, kApplicationProperties,
                "is not a file, so the component refuses the installation");
            return false;
        case FileState::kUnreadable:
            Add(Level::kProblem, kApplicationProperties,
                "cannot be read (check its permissions), so the component refuses the "
                "installation");
            return false;
        case FileState::kRead:
            break;
    }
    settingsRead_ = true;
    const SettingsView settings(settingsBytes_);
    std::string missing;
    size_t missingCount = 0;
    // Every absent key is collected before one finding is added. Two missing keys give "lacks 2
    // settings ...: a, b".
    for (const char* key : kRequiredKeys) {
        if (!settings.Has(key)) {
            missing += (missing.empty() ? "" : ", ") + std::string(key);
            ++missingCount;
        }
    }
    if (missingCount > 0) {
        Add(Level::kProblem, kApplicationProperties,
            "lacks " + Plural(missingCount, "setting", "settings") +
                " of the seventeen the component requires, so it refuses the installation "
                "(-51): " +
                missing + " (a line \"key=\" with an empty value is enough)");
    } else {
        Add(Level::kOk, kApplicationProperties, "holds all seventeen settings");
    }

    // The address is tested for being empty, then too long, then for its scheme, and only the
    // first failing test is reported. The method still returns true, because the file itself was
    // read.
    const std::string url = settings.Value(kServiceAddressKey);
    if (url.empty()) {
        Add(Level::kProblem, kServiceAddressKey, "is empty: no request can be sent (-106)");
    } else if (url.size() > kMaxServiceAddress) {
        Add(Level::kProblem, kServiceAddressKey,
            "is longer than " + std::to_string(kMaxServiceAddress) + " characters (-17)");
    } else if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0) {
        Add(Level::kProblem, kServiceAddressKey,
            "\"" + ToTerminalText(url) + "\" is not an http:// or https:// address");
    } else {
        Add(Level::kOk, kServiceAddressKey, ToTerminalText(url));
    }
    return true;
}

void InstallationCheck::CheckWorkingFolders() {
    const SettingsView settings(settingsBytes_);
    const std::string home = settings.Value(kPathApplicationKey);
    if (home.empty()) {
        Add(Level::kNote, "working folders",
            "not made yet: the first request makes AttachIn, AttachOut, SourceIn and SourceOut "
            "here and records them in application.properties");
        return;
    }
    // A recorded home that is not this folder means the working folders in the settings belong to
    // another installation, so they are not tested here.
    if (!SameFolder(home, folder_)) {
        Add(Level::kProblem, kPathApplicationKey,
            "names " + home +
                ", not this folder: the installation was moved or copied, and received files "
                "would go to the working folders of " +
                home + "; make a new installation with orvane init");
        return;
    }
    bool allThere = true;
    // Only AttachIn and SourceIn are tested. Each empty or non-folder path is its own problem, and
    // the ok line appears only when both pass.
    for (const char* key : {kPathAttachInKey, kPathSourceInKey}) {
        const std::string path = settings.Value(key);
        if (path.empty()) {
            Add(Level::kProblem, key, "is empty: nothing can be sent (-30)");
            allThere = false;
        } else if (!IsFolder(path)) {
            Add(Level::kProblem, key,
                "names " + path + ", which is not a folder: received files cannot be stored");
            allThere = false;
        }
    }
    if (allThere) {
        Add(Level::kOk, "working folders", "AttachIn and SourceIn are there");
    }
}

void InstallationCheck::CheckLogging() {
    const std::string path = JoinPath(folder_, kLoggingProperties);
    std::string bytes;
    switch (ReadWholeFile(path, &bytes)) {
        case FileState::kMissing:
            Add(Level::kProblem, kLoggingProperties,
                "missing, so the component refuses the installation (-50)");
            return;
        case FileState::kNotAFile:
            Add(Level::kProblem, kLoggingProperties,
                "is not a file, so the component refuses the installation (-52)");
            return;
        case FileState::kUnreadable:
            Add(Level::kProblem, kLoggingProperties,
                "cannot be read (check its permissions): the component refuses the "
                "installation (-52)");
            return;
        case FileState::kRead:
            break;
    }
    // The component's own test: the digest of the file.
    if (IsReferenceLogging(bytes)) {
        Add(Level::kOk, kLoggingProperties,
            "is the reference file (its SHA-1 digest is the one the component requires)");
        return;
    }
    std::string how =
        ": the component checks its SHA-1 digest, so every byte matters, line ends included, "
        "and it refuses the installation (-52)";
    ReferenceFiles reference;
    std::string error;
    std::string expected;
    // Without an intact reference copy there is nothing to compare against or to restore from, so
    // the advice falls back to reinstalling.
    if (!FindReferenceFiles(&reference, &error) ||
        ReadWholeFile(reference.logging, &expected) != FileState::kRead ||
        !IsReferenceLogging(expected)) {
        Add(Level::kProblem, kLoggingProperties,
            "differs from the reference file" + how +
                "; no intact reference copy was found to restore it from (reinstall the program)");
        return;
    }
    how += "; copy " + reference.logging + " over it unchanged (no editor, no line-end conversion)";
    // Both texts are compared with every carriage return removed. This tells a file that differs
    // only in its line ends, such as a CRLF copy of the reference, apart from one whose content
    // changed.
    auto withoutCarriageReturns = [](std::string text) {
        text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
        return text;
    };
    if (withoutCarriageReturns(bytes) == withoutCarriageReturns(expected)) {
        Add(Level::kProblem, kLoggingProperties,
            "differs from the reference only in its line ends" + how);
    } else {
        Add(Level::kProblem, kLoggingProperties, "differs from the reference file" + how);
    }
}

void InstallationCheck::CheckModules() {
    // The folder is worked out from --modules and the installation folder, and it is kept for the
    // messages below.
    moduleFolder_ = UseModuleFolder(moduleOption_, folder_);
    for (size_t i = 0; i < kModuleCount; ++i) {
        const KnownModule& known = kModules[i];
        const std::string subject = std::string("module ") + known.name;
        const ModuleLoad load = LoadModuleAsComponent(moduleFolder_, known.name);
        // A copy that was passed over is only a note, because the load may still succeed from
        // elsewhere. A problem is reported only when no handle results.
        if (!load.passedOver.empty()) {
            Add(Level::kNote, subject,
                "the copy in " + moduleFolder_ + " cannot be loaded (" + load.passedOver +
                    "); the component passes it over");
        }
        if (load.handle == nullptr) {
            Add(Level::kProblem, subject,
                std::string("cannot be loaded (") + load.error + "): " + known.role +
                    " will not work");
            continue;
        }
        std::string absent;
        for (const char* entry : known.entryPoints) {
            if (entry != nullptr && ModuleSymbol(load, entry) == nullptr) {
                absent += (absent.empty() ? "" : ", ") + std::string(entry);
            }
        }
        if (!absent.empty()) {
            Add(Level::kProblem, subject, "loads from " + load.path + " but lacks " + absent);
            continue;
        }
        Add(Level::kOk, subject, "loads from " + load.path);
        // Only a complete module is stored, so the adapter and service checks see a module only
        // when every entry point is present.
        modules_[i] = load;
    }
}

void InstallationCheck::CheckAdapter() {
    const SettingsView settings(settingsBytes_);
    const std::string configured = settings.Value(kDeviceNameKey);
    const ModuleLoad& module = modules_[kWinipcfg];
    if (module.handle == nullptr) {
        return;
    }
    auto all = reinterpret_cast<Winipcfg_GetNicAll_t>(ModuleSymbol(module, "Winipcfg_GetNicAll"));
    auto standard =
        reinterpret_cast<Winipcfg_GetNicDefault_t>(ModuleSymbol(module, "Winipcfg_GetNicDefault"));
    auto ip = reinterpret_cast<Winipcfg_GetIP_t>(ModuleSymbol(module, "Winipcfg_GetIP"));
    auto mac = reinterpret_cast<Winipcfg_GetMAC_t>(ModuleSymbol(module, "Winipcfg_GetMAC"));
    // The buffers start empty, so a call that writes nothing reads as no adapter and no default
    // name.
    char list[ORVANE_RESULT_BUFFER_SIZE] = "";
    char fallback[ORVANE_RESULT_BUFFER_SIZE] = "";
    all(list);
    standard(fallback);
    const std::string defaultName = ToTerminalText(fallback);
    const std::string replacement = defaultName.empty() ? "no adapter (the machine has none up)"
                                                        : "the default adapter, " + defaultName;

    if (configured.empty()) {
        Add(Level::kNote, "adapter", "none configured yet: the first start chooses " + replacement);
        return;
    }
    // The list is wrapped in bars and searched for "|name|". A configured "eth0" is found in
    // "|eth0|wlan0|", but "eth" is not matched inside it.
    const std::string names = std::string("|") + list + "|";
    if (names.find("|" + configured + "|") == std::string::npos) {
        Add(Level::kNote, "adapter",
            "\"" + ToTerminalText(configured) +
                "\" is not on this machine: the next start replaces it with " + replacement);
        return;
    }
    char address[ORVANE_RESULT_BUFFER_SIZE] = "";
    char hardware[ORVANE_RESULT_BUFFER_SIZE] = "";
    ip(configured.c_str(), address);
    mac(configured.c_str(), hardware);
    Add(Level::kOk, "adapter",
        ToTerminalText(configured) + " (IP " + (address[0] ? address : "none") + ", MAC " +
            (hardware[0] ? hardware : "none") + ")");
}

// Returns true when the probe may go ahead. With the proxy inactive, nothing is filled in and the
// probe goes direct. False follows a problem already added, and CheckService then skips the probe.
bool InstallationCheck::ProxyTarget(ServiceTarget* target) {
    const SettingsView settings(settingsBytes_);
    if (settings.Value(kProxyActiveKey) != "true") {
        return true;
    }
    target->proxyActive = true;
    target->proxyAddress = settings.Value(kProxyAddressKey);
    target->proxyPort = settings.Value(kProxyPortKey);
    target->proxyUser = ToTerminalText(settings.Value(kProxyUserKey));
    if (target->proxyAddress.empty() || target->proxyPort.empty()) {
        Add(Level::kProblem, "proxy",
            "proxy.active is true, but proxy.address or proxy.port is empty");
        return false;
    }
    const std::string stored = settings.Value(kProxyPasswordKey);
    std::string clear = stored;
    // A stored value at least kProxyPasswordCipherMinLength long is taken as cipher text and
    // decrypted, and an empty result counts as a failure. A shorter value, including an empty one,
    // is used as it stands.
    if (stored.size() >= kProxyPasswordCipherMinLength) {
        char result[ORVANE_RESULT_BUFFER_SIZE] = "";
        orvaneClient::Transaction transaction;
        transaction.DecryptString(stored.c_str(), result);
        clear = result;
        if (clear.empty()) {
            Add(Level::kProblem, "proxy",
                "the stored proxy.password does not decrypt: nothing can be sent (-31); set it "
                "again with orvane proxy");
            return false;
        }
    }
    target->proxyPassword = ToTerminalText(clear);
    // Cipher text or no password at all is ok. A short clear-text password is only a note.
    Add(stored.size() >= kProxyPasswordCipherMinLength || stored.empty() ? Level::kOk
                                                                         : Level::kNote,
        "proxy",
        "through " + target->proxyAddress + ":" + target->proxyPort +
            (stored.empty() || stored.size() >= kProxyPasswordCipherMinLength
                 ? ""
                 : " (proxy.password is stored in clear text; the next request encrypts it)"));
    return true;
}

void InstallationCheck::CheckService() {
    const SettingsView settings(settingsBytes_);
    ServiceTarget target;
    target.url = settings.Value(kServiceAddressKey);
    if (target.url.empty() || !ProxyTarget(&target)) {
        return;
    }
    // The SOAP module trusts an authority file that lies beside it.
    if (modules_[kSoapClient].handle != nullptr) {
        const std::string authority =
            JoinPath(FolderOf(modules_[kSoapClient].path), "orvane-ca.pem");
        // target.caFile is set only when the authority file exists.
        if (Exists(authority)) {
            target.caFile = authority;
        }
    }
    const ServiceAnswer answer = ProbeService(target);
    serviceAnswers_ = answer.answers;
    const std::string subject = "service at " + ToTerminalText(target.url);
    if (answer.answers) {
        Add(Level::kOk, subject, answer.detail);
    } else {
        // An unreachable service is written here directly, not through Add, so it does not count
        // as a problem. Run reports it through serviceAnswers_ instead.
        report_.lines.push_back("  DOWN     " + subject + ": " + answer.detail);
        JsonObject finding;
        finding.Text("level", "unreachable").Text("subject", subject).Text("text", answer.detail);
        report_.findings.push_back(finding);
    }
}

void InstallationCheck::CheckErrorFile() {
    const std::string path = JoinPath(folder_, kInitErrorFile);
    if (Exists(path)) {
        Add(Level::kNote, kInitErrorFile,
            "earlier starts were refused; their reasons are recorded in " + path);
    }
}

Report InstallationCheck::Run() {
    report_.command = "check";
    report_.hasFindings = true;
    report_.lines.push_back("Checking the installation in " + folder_);
    // When the folder is missing, that is the only finding and every other check is skipped. The
    // problem count still sets the status below.
    if (!IsFolder(folder_)) {
        Add(Level::kProblem, "installation folder",
            folder_ + " is not a folder; make one with orvane init " + folder_);
    } else {
        if (CheckSettings()) {
            CheckWorkingFolders();
        }
        CheckLogging();
        CheckModules();
        if (settingsRead_) {
            CheckAdapter();
            CheckService();
        }
        CheckErrorFile();
    }
    // Problems outrank an unanswered service, so a broken installation reports kExitInstallation
    // even when the service is also down. When neither applies, the status keeps its initial
    // value.
    if (problems_ > 0) {
        report_.status = kExitInstallation;
        report_.message =
            "The installation does not work: " + Plural(problems_, "problem", "problems") +
            " (marked PROBLEM).";
    } else if (!serviceAnswers_) {
        report_.status = kExitNotSent;
        report_.message = "The installation is in order, but the service does not answer.";
    } else {
        report_.message = "The installation works.";
    }
    report_.lines.push_back(report_.message);
    return report_;
}

}  // namespace

Report RunCheck(const Arguments& arguments) {
    // Takes one folder word at most. A folder word is made native and absolute; with none, the
    // folder comes from --install or ORVANE_INSTALL, as ParseArguments left it, and is used as
    // given.
    if (arguments.words.size() > 1) {
        return UsageError("check", "check takes one installation folder at most");
    }
    const std::string folder =
        arguments.words.empty() ? arguments.install : AbsolutePath(NativePath(arguments.words[0]));
    if (folder.empty()) {
        return UsageError("check",
                          "no installation folder: give it as DIR, with --install DIR or in "
                          "ORVANE_INSTALL");
    }
    return InstallationCheck(folder, arguments.modules).Run();
}

}  // namespace orvane::cli
