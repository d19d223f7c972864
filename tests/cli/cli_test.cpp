// The orvane program as people and scripts run it: init, check, send and
// query against the local receptor service; how passwords are (and are
// not) taken; --json; the exit statuses; what a terminal shows. After every
// test no password may be found in any output, log or file it left.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "orvane_process.h"
#include "services.h"
#include "testsupport.h"

namespace {

using orvane_test::Exists;
using orvane_test::Finished;
using orvane_test::ReadBytes;
using orvane_test::ReceptorService;
using orvane_test::WriteBytes;

// Written to work/clave and fed on standard input; TearDown looks for it in every file the tests
// leave behind.
const std::string kClave = orvane_test::kDemoClave;
// Given only through ORVANE_PROXY_PASSWORD, and must never appear in plain text in any file.
const char kProxySecret[] = "proxy-secreto-9";
// What the refusal tests put where a password must never go. Not a real
// password: the refused command line is in the process list while it runs.
const char kRefusedSecret[] = "refused-secreto-7";
// The path that Url(port) appends to a loopback address on a port where no receptor runs.
const char kEndpoint[] = "/ol-ad-tobrisa-ws/ReceptorService.htm";

// Replaces the value of `key` on its line of a settings file; "" as
// `value` with `remove` drops the line.
void SetSetting(const std::string& file, const std::string& key, const std::string& value,
                bool remove = false) {
    std::string text = ReadBytes(file);
    // Searching for "\nkey=" matches the key only at the start of a line; a key on the file's
    // first line is not found, and the ASSERT fails. For example, in "a=1\nproxy.user=x\n" with
    // key proxy.user, only "proxy.user=x" is replaced.
    const size_t start = text.find("\n" + key + "=");
    ASSERT_NE(start, std::string::npos) << key;
    const size_t end = text.find('\n', start + 1);
    text.replace(start + 1, end - start - 1, remove ? std::string() : key + "=" + value);
    // With remove the line is emptied first, leaving two newlines together; erasing the character
    // at start + 1, the second newline, drops the empty line.
    if (remove)
        text.erase(start + 1, 1);
    WriteBytes(file, text);
}

// The command lines of the processes that show `text` in theirs.
std::string ShownBy(const std::string& text) {
    std::string shown;
    const std::string list = orvane_test::OrvaneProcess::ProcessList();
    // For each occurrence the whole line around it is taken from the process list, so a line
    // showing text twice is appended twice; the result is empty when no process shows it.
    for (size_t at = list.find(text); at != std::string::npos; at = list.find(text, at + 1)) {
        const size_t start = list.rfind('\n', at);
        shown += list.substr(start == std::string::npos ? 0 : start + 1,
                             list.find('\n', at) - (start == std::string::npos ? 0 : start + 1)) +
                 "\n";
    }
    return shown;
}

class OrvaneCliTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Account identity comes through the environment; only the password has to be supplied per
        // command, by file, standard input or ORVANE_PASSWORD.
        orvane.Set("ORVANE_RUC", orvane_test::kDemoRuc);
        orvane.Set("ORVANE_USUARIO", orvane_test::kDemoUsuario);
        orvane.Set("ORVANE_CODIGO", "000000000001");
        WriteBytes(work / "clave", kClave + "\n");
        WriteBytes(work / "F001.xml", "<?xml version=\"1.0\"?><factura><total>1</total></factura>");
        // F001.zip is built with the zip tool inside the work folder, and the tests depend on its
        // exit status of 0.
        ASSERT_EQ(system(("cd " + work.path() + " && zip -q F001.zip F001.xml").c_str()), 0);
    }

    // No password in anything the tests' programs wrote: outputs, logs,
    // settings, stored files. The inputs that hold one on purpose are
    // passed over.
    void TearDown() override {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(work.path())) {
            const std::string name = entry.path().filename().string();
            // These inputs hold a password on purpose, so they are skipped; every other regular
            // file, at any depth, must hold none of the three secrets.
            if (!entry.is_regular_file() || name == "clave" || name == "users.txt" ||
                entry.path().extension() == ".in") {
                continue;
            }
            const std::string bytes = ReadBytes(entry.path().string());
            EXPECT_EQ(bytes.find(kClave), std::string::npos) << entry.path();
            EXPECT_EQ(bytes.find(kProxySecret), std::string::npos) << entry.path();
            EXPECT_EQ(bytes.find(kRefusedSecret), std::string::npos) << entry.path();
        }
    }

    void StartReceptor(const std::string& fault = "") {
        // The previous receptor is destroyed before the new one is made; `fault` selects its
        // behaviour, such as "drop" or "delay=1800".
        receptor.reset();
        receptor = std::make_unique<ReceptorService>(work.path(), fault);
    }
    std::string Url() const { return receptor->url(); }
    std::string Url(int port) const {
        return "http://127.0.0.1:" + std::to_string(port) + kEndpoint;
    }

    // A fresh installation pointing at the receptor.
    std::string Init(const std::string& name = "inst") {
        const std::string folder = work / name;
        // A failed init is recorded without stopping the test; the folder is returned either way.
        const Finished made = orvane.Run({"init", folder, "--url", Url()});
        EXPECT_EQ(made.status, 0) << made.err;
        return folder;
    }
    Finished Send(const std::string& folder, const std::string& number,
                  std::vector<std::string> extra = {}) {
        std::vector<std::string> words = {"send",        number, work / "F001.zip",
                                          "--install",   folder, "--password-file",
                                          work / "clave"};
        // Extra options such as --json go after the password file.
        words.insert(words.end(), extra.begin(), extra.end());
        return orvane.Run(words);
    }
    size_t RequestsSeen() const {
        // Each request the receptor handled adds one " op=" to its log, so the count shows whether
        // a command reached the service.
        const std::string log = ReadBytes(work / "receptor.log");
        size_t count = 0;
        for (size_t at = log.find(" op="); at != std::string::npos; at = log.find(" op=", at + 1))
            ++count;
        return count;
    }

    orvane_test::TempDir work;
    // Members are built in declaration order, so work exists before orvane is given its path.
    orvane_test::OrvaneProcess orvane{work.path()};
    std::unique_ptr<ReceptorService> receptor;
};

TEST_F(OrvaneCliTest, InitCheckSendQuery) {
    StartReceptor();
    const std::string inst = work / "inst";
    Finished made = orvane.Run({"init", inst, "--url", Url()});
    ASSERT_EQ(made.status, 0) << made.err;
    EXPECT_NE(made.out.find("orvane check " + inst), std::string::npos) << made.out;
    // init copies the reference logging configuration byte for byte.
    EXPECT_EQ(ReadBytes(inst + "/log4cplus.properties"),
              ReadBytes(ORVANE_SOURCE_DIR "/config/log4cplus.properties"));
    EXPECT_NE(ReadBytes(inst + "/application.properties").find("\nwebservices.send=" + Url()),
              std::string::npos);

    Finished checked = orvane.Run({"check", inst});
    EXPECT_EQ(checked.status, 0) << checked.out;
    EXPECT_NE(checked.out.find("The installation works."), std::string::npos) << checked.out;
    EXPECT_NE(checked.out.find("loads from " ORVANE_LIB_DIR "/liborvane_ws_receptor.so"),
              std::string::npos)
        << checked.out;

    // The transaction number typed in UTF-8 reaches the service as the same
    // letters; the password is in no process's command line meanwhile.
    std::string leaked;
    // The callback passed to Run stores the process-list lines that show the password, once;
    // leaked stays empty only if no process ever showed it.
    Finished sent =
        orvane.Run({"send",
                    "T-\xC3\xB1"
                    "1",
                    work / "F001.zip", "--install", inst, "--password-file", work / "clave"},
                   "", [&] {
                       if (leaked.empty())
                           leaked = ShownBy(kClave);
                   });
    EXPECT_EQ(leaked, "");
    ASSERT_EQ(sent.status, 0) << sent.out << sent.err;
    // rfind(..., 0) == 0 tests for a prefix: the output starts with the XML declaration of the
    // acknowledgement.
    EXPECT_EQ(sent.out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << sent.out;
    EXPECT_NE(sent.out.find("<numeroTransaccion>T-\xC3\xB1"
                            "1</numeroTransaccion>"),
              std::string::npos)
        << sent.out;

    Finished queried = orvane.Run({"query",
                                   "T-\xC3\xB1"
                                   "1",
                                   "--install", inst, "--password-file", work / "clave", "--json"});
    ASSERT_EQ(queried.status, 0) << queried.out << queried.err;
    const std::string file = orvane.Json(queried.out, {"file"});
    EXPECT_EQ(file.rfind(inst + "/SourceIn/orvane_response_", 0), 0u) << file;
    EXPECT_TRUE(Exists(file));
    // --json renders "files" as a list that holds only this one stored response.
    EXPECT_EQ(orvane.Json(queried.out, {"files"}), "['" + file + "']");

    // A second init leaves the working installation alone.
    const std::string settings = ReadBytes(inst + "/application.properties");
    Finished again = orvane.Run({"init", inst});
    EXPECT_EQ(again.status, 6);
    EXPECT_NE(again.err.find("already holds an installation"), std::string::npos) << again.err;
    EXPECT_EQ(ReadBytes(inst + "/application.properties"), settings);
}

TEST_F(OrvaneCliTest, CheckTellsWhatIsBroken) {
    StartReceptor();
    const std::string base = Init("base");
    // One request, so that the working folders are made and recorded.
    ASSERT_EQ(Send(base, "T-BASE").status, 0);
    struct Case {
        const char* name;
        std::function<void(const std::string&)> breakIt;
        int status;
        const char* says;
    };
    // A port used for a service address where check must report the service as DOWN, with status
    // 3.
    const int closed = orvane_test::FreePort();
    const Case cases[] = {
        {"settings missing",
         [](const std::string& f) { std::remove((f + "/application.properties").c_str()); }, 5,
         "application.properties: missing"},
        {"settings not a file",
         [](const std::string& f) {
             std::remove((f + "/application.properties").c_str());
             std::filesystem::create_directory(f + "/application.properties");
         },
         5, "application.properties: is not a file"},
        {"settings lack keys",
         [](const std::string& f) {
             SetSetting(f + "/application.properties", "proxy.namedomine", "", true);
             SetSetting(f + "/application.properties", "authentication.guid", "", true);
         },
         5,
         "lacks 2 settings of the seventeen the component requires, so it refuses the "
         "installation (-51): authentication.guid, proxy.namedomine"},
        {"no service address",
         [](const std::string& f) {
             SetSetting(f + "/application.properties", "webservices.send", "");
         },
         5, "webservices.send: is empty"},
        {"logging missing",
         [](const std::string& f) { std::remove((f + "/log4cplus.properties").c_str()); }, 5,
         "log4cplus.properties: missing"},
        {"logging with other line ends",
         [](const std::string& f) {
             std::string text = ReadBytes(f + "/log4cplus.properties");
             std::string crlf;
             for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
             WriteBytes(f + "/log4cplus.properties", crlf);
         },
         5, "log4cplus.properties: differs from the reference only in its line ends"},
        {"logging edited",
         [](const std::string& f) {
             WriteBytes(f + "/log4cplus.properties", ReadBytes(f + "/log4cplus.properties") + " ");
         },
         5, "log4cplus.properties: differs from the reference file"},
        {"moved installation", [](const std::string&) {}, 5,
         "configuration.pathApplication: names "},
        {"adapter gone",
         [](const std::string& f) {
             // The three path settings are pointed at the copy, so the missing network adapter is
             // the only finding; it is a warning, and check exits 0.
             SetSetting(f + "/application.properties", "configuration.deviceName", "no-such-nic");
             SetSetting(f + "/application.properties", "configuration.pathApplication", f);
             SetSetting(f + "/application.properties", "configuration.pathAttachIn",
                        f + "/AttachIn");
             SetSetting(f + "/application.properties", "configuration.pathSourceIn",
                        f + "/SourceIn");
         },
         0, "adapter: \"no-such-nic\" is not on this machine: the next start replaces it"},
        {"broken module copy",
         [](const std::string& f) {
             WriteBytes(f + "/libqemo_common.so", "not a module");
             SetSetting(f + "/application.properties", "configuration.pathApplication", "");
         },
         0, "module qemo_common: the copy in "},
        {"service down",
         [&](const std::string& f) {
             SetSetting(f + "/application.properties", "webservices.send", Url(closed));
             SetSetting(f + "/application.properties", "configuration.pathApplication", "");
         },
         3, "DOWN     service at "},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string folder = work / ("broken-" + std::to_string(++n));
        // Each case breaks its own copy, named broken-1, broken-2 and so on, so one case's damage
        // cannot reach another. The "moved installation" case changes nothing: its copy still
        // names base in configuration.pathApplication.
        std::filesystem::copy(base, folder, std::filesystem::copy_options::recursive);
        c.breakIt(folder);
        Finished checked = orvane.Run({"check", folder});
        EXPECT_EQ(checked.status, c.status) << c.name << "\n" << checked.out;
        EXPECT_NE(checked.out.find(c.says), std::string::npos) << c.name << "\n" << checked.out;
    }
    // A copy of the program whose reference log4cplus.properties was altered:
    // init refuses to spread it, and check still judges an installation by
    // the digest the component requires, not by that copy.
    namespace fs = std::filesystem;
    const fs::path copy = fs::path(work.path()) / "altered-program";
    fs::create_directories(copy / "bin");
    fs::create_directories(copy / "share" / "orvane");
    fs::copy_file(ORVANE_PROGRAM, copy / "bin" / "orvane");
    // The link gives the copied program the same module folder as the built one; only its
    // reference log4cplus.properties differs.
    fs::create_directory_symlink(ORVANE_LIB_DIR, copy / "lib");
    WriteBytes((copy / "share/orvane/log4cplus.properties").string(),
               ReadBytes(ORVANE_SOURCE_DIR "/config/log4cplus.properties") + "#");
    fs::copy_file(ORVANE_SOURCE_DIR "/config/application.properties",
                  copy / "share" / "orvane" / "application.properties");
    orvane.UseProgram((copy / "bin" / "orvane").string());
    Finished refused = orvane.Run({"init", work / "from-altered"});
    EXPECT_EQ(refused.status, 6) << refused.err;
    EXPECT_FALSE(fs::exists(fs::path(work.path()) / "from-altered" / "log4cplus.properties"));
    Finished judged = orvane.Run({"check", base});
    EXPECT_NE(judged.out.find("log4cplus.properties: is the reference file"), std::string::npos)
        << judged.out;
    // Later tests use the built program again.
    orvane.UseProgram(ORVANE_PROGRAM);

    // A folder that is not there; and the findings as JSON.
    Finished missing = orvane.Run({"check", work / "nowhere", "--json"});
    EXPECT_EQ(missing.status, 5);
    // Json joins the values of the keys it is given with "|".
    EXPECT_EQ(orvane.Json(missing.out, {"status", "outcome"}), "5|installation");
    EXPECT_NE(orvane.Json(missing.out, {"findings"}).find("'level': 'problem'"), std::string::npos);
}

TEST_F(OrvaneCliTest, PasswordFromAFileStandardInputOrTheEnvironment) {
    StartReceptor();
    const std::string inst = Init();
    const std::string zip = work / "F001.zip";
    EXPECT_EQ(Send(inst, "T-FILE").status, 0);
    // "-" as the password file means standard input.
    EXPECT_EQ(
        orvane
            .Run({"send", "T-DASH", zip, "--install", inst, "--password-file", "-"}, kClave + "\n")
            .status,
        0);
    EXPECT_EQ(orvane.Run({"send", "T-STDIN", zip, "--install", inst}, kClave + "\n").status, 0);
    orvane.Set("ORVANE_PASSWORD", kClave);
    EXPECT_EQ(orvane.Run({"send", "T-ENV", zip, "--install", inst}).status, 0);
    // An empty ORVANE_PASSWORD counts as no password at all, as the T-NONE run that follows shows
    // (status 2).
    orvane.Set("ORVANE_PASSWORD", "");

    Finished none = orvane.Run({"send", "T-NONE", zip, "--install", inst});
    EXPECT_EQ(none.status, 2);
    EXPECT_NE(none.err.find("no password was given"), std::string::npos) << none.err;
    Finished wrong = orvane.Run({"send", "T-WRONG", zip, "--install", inst}, "not-the-clave\n");
    EXPECT_EQ(wrong.status, 1) << wrong.out;
    // A wrong password reaches the service, which refuses it with code 0102; the program exits 1.
    EXPECT_NE(wrong.out.find("0102|"), std::string::npos) << wrong.out;
}

TEST_F(OrvaneCliTest, PasswordOnTheCommandLineIsRefusedBeforeAnythingIsSent) {
    StartReceptor();
    const std::string inst = Init();
    const std::string zip = work / "F001.zip";
    const std::string settings = inst + "/application.properties";
    const std::string secret = kRefusedSecret;
    // Each form puts kRefusedSecret on a command line, whether after the command, before it, as a
    // proxy password or as text to encrypt; each must fail with status 2.
    const std::vector<std::vector<std::string>> refused = {
        {"send", "T-1", zip, "--install", inst, "--password", secret},
        {"--password=" + secret, "send", "T-1", zip, "--install", inst},
        {"query", "T-1", "--install", inst, "--proxy-password", secret},
        {"proxy", settings, "true", "127.0.0.1", "3128", "puser", secret},
        {"encrypt", secret},
    };
    const size_t before = RequestsSeen();
    for (const auto& words : refused) {
        Finished r = orvane.Run(words, kClave + "\n");
        EXPECT_EQ(r.status, 2) << words[0];
        EXPECT_NE(r.err.find("never taken on the command line"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("--password-file FILE"), std::string::npos) << r.err;
    }
    // Nothing reached the receptor, and the refused proxy command did not write puser into the
    // settings.
    EXPECT_EQ(RequestsSeen(), before);
    EXPECT_EQ(ReadBytes(settings).find("puser"), std::string::npos);
}

TEST_F(OrvaneCliTest, ThePromptOnATerminalDoesNotEcho) {
    StartReceptor();
    const std::string inst = Init();
    Finished sent = orvane.RunOnTerminal({"send", "T-TTY", work / "F001.zip", "--install", inst},
                                         "Password of DEMOUSR1: ", kClave + "\n");
    EXPECT_EQ(sent.status, 0) << sent.out;
    EXPECT_NE(sent.out.find("<acuseRecibo"), std::string::npos) << sent.out;
    EXPECT_EQ(sent.out.find(kClave), std::string::npos) << sent.out;
}

TEST_F(OrvaneCliTest, ProgressOnlyOnATerminal) {
    // The delay keeps the send running long enough for the progress line to show one elapsed
    // second.
    StartReceptor("delay=1800");
    const std::string inst = Init();
    const std::vector<std::string> words = {
        "send", "T-SLOW", work / "F001.zip", "--install", inst, "--password-file", work / "clave"};
    Finished shown = orvane.RunOnTerminal(words);
    EXPECT_EQ(shown.status, 0) << shown.out;
    EXPECT_NE(shown.out.find("orvane: sending F001.zip ... 1 s elapsed"), std::string::npos)
        << shown.out;
    // Not a terminal: nothing on standard error. And while the send waits
    // for the service, no process shows the password.
    std::string leaked;
    Finished quiet = orvane.Run(words, "", [&] {
        if (leaked.empty())
            leaked = ShownBy(kClave);
    });
    EXPECT_EQ(quiet.status, 0);
    EXPECT_EQ(quiet.err, "");
    EXPECT_EQ(leaked, "");
}

TEST_F(OrvaneCliTest, JsonForSuccessRefusalAndTransportFailures) {
    StartReceptor();
    const std::string inst = Init();
    const std::vector<std::string> keys = {"status", "outcome", "code", "answer_code"};

    Finished accepted = Send(inst, "T-J1", {"--json"});
    // An accepted send has no answer code, which Json renders as None.
    EXPECT_EQ(orvane.Json(accepted.out, keys), "0|success|0|None") << accepted.out;
    EXPECT_EQ(orvane.Json(accepted.out, {"answer"})
                  .rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0),
              0u);
    // The only newline in --json output is the final one.
    EXPECT_EQ(accepted.out.find('\n'), accepted.out.size() - 1) << "one line only";

    Finished refused = orvane.Run({"send", "T-J2", work / "F001.zip", "--install", inst, "--json"},
                                  "not-the-clave\n");
    EXPECT_EQ(orvane.Json(refused.out, keys), "1|refused|1|0102") << refused.out;
    EXPECT_EQ(refused.status, 1);

    // A receptor that drops the request after receiving it gives the maybe-sent outcome: status 4,
    // codes -1 and -108. The settings are rewritten because the new receptor has its own URL.
    StartReceptor("drop");
    SetSetting(inst + "/application.properties", "webservices.send", Url());
    Finished maybe = Send(inst, "T-J3", {"--json"});
    EXPECT_EQ(orvane.Json(maybe.out, keys), "4|maybe-sent|-1|-108") << maybe.out;
    EXPECT_EQ(maybe.status, 4);
    EXPECT_NE(maybe.err.find("query it before sending it again"), std::string::npos) << maybe.err;

    // With no receptor at all, nothing is sent: status 3, codes -1 and -102.
    receptor.reset();
    Finished unreachable = Send(inst, "T-J4", {"--json"});
    EXPECT_EQ(orvane.Json(unreachable.out, keys), "3|not-sent|-1|-102") << unreachable.out;
    EXPECT_EQ(unreachable.status, 3);
}

TEST_F(OrvaneCliTest, ExitStatuses) {
    StartReceptor();
    const std::string inst = Init();
    struct Case {
        const char* name;
        std::vector<std::string> words;
        int status;
        const char* says;  // on standard error
    };
    const Case cases[] = {
        {"unknown option", {"send", "--colour"}, 2, "unknown option --colour"},
        {"no command", {}, 2, "no command"},
        {"a number without a Windows-1252 form",
         {"query", "T-\xCF\x89", "--install", inst},
         2,
         "Windows-1252"},
        {"ZIP file missing",
         {"send", "T-X", work / "none.zip", "--install", inst, "--password-file", work / "clave"},
         3,
         "nothing was sent: the ZIP file does not exist"},
        {"not a ZIP file",
         {"send", "T-X", work / "F001.xml", "--install", inst, "--password-file", work / "clave"},
         3,
         "the file is not a ZIP archive"},
        {"init over an installation", {"init", inst}, 6, "already holds an installation"},
    };
    for (const Case& c : cases) {
        Finished r = orvane.Run(c.words);
        EXPECT_EQ(r.status, c.status) << c.name << "\n" << r.out << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << "\n" << r.err;
    }
    // A refused installation: the component's own verdict.
    WriteBytes(inst + "/log4cplus.properties", ReadBytes(inst + "/log4cplus.properties") + "#");
    Finished refused = Send(inst, "T-R", {"--json"});
    EXPECT_EQ(orvane.Json(refused.out, {"status", "outcome", "code"}), "5|installation|-52");
}

TEST_F(OrvaneCliTest, EncryptDecryptAndProxySettings) {
    const std::string inst = work / "inst";
    ASSERT_EQ(orvane.Run({"init", inst}).status, 0);
    // encrypt takes its text from standard input; the trailing newline is not part of the text.
    Finished cipher = orvane.Run({"encrypt"}, "texto-\xC3\xB1\n");
    ASSERT_EQ(cipher.status, 0) << cipher.err;
    // Drops the newline that ends the cipher text on standard output.
    std::string text = cipher.out.substr(0, cipher.out.size() - 1);
    Finished clear = orvane.Run({"decrypt", text, "--json"});
    EXPECT_EQ(orvane.Json(clear.out, {"status", "answer"}), "0|texto-\xC3\xB1");
    // Cipher texts are base64url: one in 64 begins with "-", one in 4096
    // with "--". Both reach the module (which refuses these), never the
    // option parser's usage error.
    for (const std::vector<std::string>& words :
         {std::vector<std::string>{"decrypt", "-AxIA-ksp87qmpCQ"},
          std::vector<std::string>{"decrypt", "--", "--AxIA-ksp87qmpCQ"}}) {
        Finished refused = orvane.Run(words);
        EXPECT_EQ(refused.status, 6) << words.back() << "\n" << refused.err;
    }

    const std::string settings = inst + "/application.properties";
    orvane.Set("ORVANE_PROXY_PASSWORD", kProxySecret);
    Finished saved = orvane.Run({"proxy", settings, "true", "127.0.0.1", "3128", "puser"});
    EXPECT_EQ(saved.status, 0) << saved.err;
    const std::string written = ReadBytes(settings);
    EXPECT_NE(written.find("proxy.user=puser"), std::string::npos);
    EXPECT_NE(written.find("proxy.active=true"), std::string::npos);
    const size_t at = written.find("proxy.password=");
    ASSERT_NE(at, std::string::npos);
    // "proxy.password=" has 15 characters. The value after it, up to the line end, must be at
    // least 24 characters long, which the 15-character secret alone could not fill.
    EXPECT_GE(written.find_first_of("\r\n", at) - at - 15, 24u) << "stored encrypted";

    // A mistyped or unusable FILE is refused and nothing is made.
    for (const std::string& target : {inst + "/aplication.properties", inst}) {
        // One path is a misspelled file name and the other is the installation folder itself;
        // after the refusal, each must exist exactly as it did before.
        const bool existed = std::filesystem::exists(target);
        Finished refused = orvane.Run({"proxy", target, "false", "", "", ""});
        EXPECT_EQ(refused.status, 6) << target << "\n" << refused.err;
        EXPECT_EQ(std::filesystem::exists(target), existed) << target;
    }
}

}  // namespace

namespace {

// From verify-log's --json: "result:blocks:verified" for each log, joined by
// spaces, as a JSON parser reads them.
std::string LogResults(orvane_test::OrvaneProcess& orvane, const std::string& folder,
                       const std::string& out) {
    // The output is written to a file so the Python one-liner can read its last line as JSON and
    // print "result:blocks:verified" for each log.
    const std::string file = folder + "/verify.json";
    WriteBytes(file, out);
    const std::string summary = orvane_test::RunCommand(
        ORVANE_PYTHON
        " -c 'import json, sys; o = json.loads(open(sys.argv[1]).read()"
        ".splitlines()[-1]); print(\" \".join(\"%s:%d:%d\" % (l[\"result\"], "
        "len(l[\"blocks\"]), sum(b[\"verified\"] for b in l[\"blocks\"])) "
        "for l in o[\"logs\"]))' " +
        file);
    (void)orvane;
    return summary.substr(0, summary.find('\n'));
}

}  // namespace

TEST_F(OrvaneCliTest, VerifyLogChecksTheSealedLogsOfAnInstallation) {
    StartReceptor();
    const std::string inst = Init();
    ASSERT_EQ(Send(inst, "T-V1").status, 0);
    ASSERT_EQ(Send(inst, "T-V2").status, 0);  // each run seals a block
    const std::string visor = inst + "/visor_sucesos.log";
    // An archive the daily rotation made is checked too, first.
    WriteBytes(inst + "/visor_sucesos_2026_01_02.log", ReadBytes(visor));

    Finished clean = orvane.Run({"verify-log", "--install", inst, "--json"});
    EXPECT_EQ(clean.status, 0) << clean.out;
    // Two logs are found, the archive and the current one, each with two blocks from the two
    // sends, all of them verified.
    EXPECT_EQ(LogResults(orvane, work.path(), clean.out), "verified:2:2 verified:2:2");

    struct Case {
        const char* label;
        std::string bytes;
        int status;
        std::string results;
    } cases[] = {
        {"one changed byte",
         [&] {
             std::string b = ReadBytes(visor);
             b[3] = b[3] == '6' ? '7' : '6';  // the year of the first block's first record
             return b;
         }(),
         7, "broken:2:1"},
        {"an unsealed tail", ReadBytes(visor) + "2026-01-03 10:00:00 INFO  a medias\r\n", 7,
         "unsealed-tail:2:2"},
        {"not a sealed log", "just text\r\n", 7, "not-a-sealed-log:0:0"},
        {"an empty file", "", 0, "verified:0:0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string file = work / "altered.log";
        WriteBytes(file, c.bytes);
        // Each altered file is checked both with --json and in the form meant for people, and the
        // exit status must be the same in both.
        Finished checked = orvane.Run({"verify-log", file, "--json"});
        EXPECT_EQ(checked.status, c.status) << checked.out;
        EXPECT_EQ(LogResults(orvane, work.path(), checked.out), c.results);
        Finished forPeople = orvane.Run({"verify-log", file});
        EXPECT_EQ(forPeople.status, c.status);
    }
    // altered.log is empty after the last case, so every block in both files verifies.
    Finished broken = orvane.Run({"verify-log", work / "altered.log", visor});
    EXPECT_NE(broken.out.find("every block verifies"), std::string::npos) << broken.out;
    Finished missing = orvane.Run({"verify-log", work / "none.log"});
    // A log file that does not exist gives status 6.
    EXPECT_EQ(missing.status, 6);
}
