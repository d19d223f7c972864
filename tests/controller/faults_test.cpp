// Nothing lost, nothing hidden: every write path of the controller is run
// once for each of its file operations with that one operation failing
// (through the platform layer's fault hook), and after each run every file
// must be in a state the path allows (as it was, or complete), the call must
// not report success for a write that failed, and the next call must work.
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <new>
#include <regex>
#include <set>

#include "faulthook.h"
#include "fileutil.h"
#include "installation_fixture.h"
#include "sha1.h"

extern char** environ;

namespace {

using orvane_test::AgeFile;
using orvane_test::Exists;
using orvane_test::kStars63;
using orvane_test::LocalDateSuffix;
using orvane_test::ReadBytes;
using orvane_test::Setting;
using orvane_test::WriteBytes;
using orvaneClient::Transaction;

// The hook: counts the controller's file operations and fails the one whose
// number is `failAt` (none when 0).
struct FaultCounter {
    int failAt = 0;
    int count = 0;
    int failedOperation = 0;
};
FaultCounter g_faults;

int FailNth(int operation, const char*) {
    if (++g_faults.count == g_faults.failAt) {
        g_faults.failedOperation = operation;
        return 1;
    }
    return 0;
}

// Sets the hook for the life of the object.
class HookScope {
  public:
    explicit HookScope(int failAt) {
        g_faults = FaultCounter();
        g_faults.failAt = failAt;
        OrvaneSetFaultHook(FailNth);
    }
    ~HookScope() { OrvaneSetFaultHook(nullptr); }
};

std::map<std::string, std::string> FilesIn(const std::string& folder) {
    std::map<std::string, std::string> files;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ignored)) {
        if (entry.is_regular_file()) {
            files[entry.path().filename().string()] = ReadBytes(entry.path().string());
        }
    }
    return files;
}

// A sealed block as the seal writes it for a running log of these bytes
// (written with CR LF line ends already).
std::string SealedBlock(const std::string& running) {
    orvane::Sha1 sha;
    sha.Input(reinterpret_cast<const unsigned char*>(running.data()), running.size());
    uint32_t w[5];
    EXPECT_TRUE(sha.Result(w));
    char digest[48];
    std::snprintf(digest, sizeof(digest), "%08X %08X %08X %08X %08X", w[0], w[1], w[2], w[3], w[4]);
    return running + "\r\n------=" + digest + "--\r\n";
}

class FaultsTest : public orvane_test::RequestFixture {
  protected:
    void TearDown() override {
        OrvaneSetFaultHook(nullptr);
        RequestFixture::TearDown();
    }

    // Runs `action` once without faults to count its file operations, then
    // once for each of them failing, each time after `prepare`; `check` sees
    // the outcome of every run (with the number of the failed operation).
    void FailEachOperation(const std::function<void()>& prepare,
                           const std::function<void()>& action,
                           const std::function<void(int failAt)>& check) {
        prepare();
        int total = 0;
        {
            HookScope hook(0);
            action();
            total = g_faults.count;
        }
        check(0);
        ASSERT_GT(total, 0);
        for (int failAt = 1; failAt <= total; ++failAt) {
            SCOPED_TRACE("file operation " + std::to_string(failAt) + " of " +
                         std::to_string(total) + " failing");
            prepare();
            {
                HookScope hook(failAt);
                action();
            }
            check(failAt);
        }
    }

    // After a run: the file holds its bytes from before the run or those
    // the run without a fault left (taken when failAt is 0).
    void ExpectBeforeOrAfter(int failAt, const std::string& file, const std::string& before,
                             std::string* after) {
        std::string now = ReadBytes(file);
        if (failAt == 0) {
            *after = now;
            EXPECT_NE(now, before);
        } else {
            EXPECT_TRUE(now == before || now == *after);
        }
    }
};

// A settings file is either as it was or completely saved, and no temporary
// of a save is left behind.
TEST_F(FaultsTest, SettingsSavesAreAllOrNothing) {
    const std::string file = File("application.properties");
    std::string before;
    std::string after;
    // SaveProxySetting: load, change five keys, save.
    FailEachOperation(
        [&] {
            SetUp();
            before = ReadBytes(file);
        },
        [&] { t.SaveProxySetting(file.c_str(), "true", "10.0.0.9", "3128", "pu", "pp"); },
        [&](int failAt) {
            ExpectBeforeOrAfter(failAt, file, before, &after);
            EXPECT_EQ(FilesIn(install).size(), 2u) << "a temporary was left behind";
        });

    // A clear proxy password found by a request is encrypted and written
    // back; the request goes on whatever happens to that write, unless the
    // settings could not be read at all.
    int r = 0;
    FailEachOperation(
        [&] {
            SetUp();
            Init(t, install);
            Set("proxy.active", "true");
            Set("proxy.password", "clear");
            before = ReadBytes(file);
        },
        [&] { r = Send(); },
        [&](int failAt) {
            ExpectBeforeOrAfter(failAt, file, before, &after);
            if (r != 0) {
                EXPECT_EQ(r, -32) << answer;
                EXPECT_EQ(ReadBytes(file), before);
            }
        });
}

// The first start records the working folders (and the adapter) in the
// settings: a failed write leaves a complete file, a start that could not
// record its folders sends nothing, and a later start works.
TEST_F(FaultsTest, FirstStartNeverLeavesHalfSettings) {
    const std::string file = File("application.properties");
    std::string before;
    FailEachOperation(
        [&] {
            SetUp();
            before = ReadBytes(file);
        },
        [&] { Init(t, install); },
        [&](int) {
            // Each of the two saves (working folders, adapter) happened whole
            // or not at all.
            if (!Setting(file, "configuration.pathApplication").empty()) {
                EXPECT_EQ(Setting(file, "configuration.pathApplication"), install);
                for (const char* folder : {"AttachIn", "AttachOut", "SourceIn", "SourceOut"}) {
                    EXPECT_EQ(Setting(file, std::string("configuration.path") + folder),
                              File(folder));
                    // Recorded only once it is there: a start records once.
                    EXPECT_TRUE(std::filesystem::is_directory(File(folder))) << folder;
                }
            }
            std::string device = Setting(file, "configuration.deviceName");
            EXPECT_TRUE(device.empty() || device == "eth0") << device;
            orvane::PropertiesFile settings;
            ASSERT_TRUE(settings.Load(file));
            EXPECT_EQ(settings.Pairs().size(), 17u);
            // A start that could not record its folders sends nothing.
            if (Setting(file, "configuration.pathSourceIn").empty()) {
                EXPECT_NE(Send(), 0) << answer;
            }
            // Once the fault is gone, a new start works.
            Init(t, install);
            EXPECT_EQ(Send(), 0) << answer;
        });
}

// The initialisation error file only ever grows by whole blocks.
TEST_F(FaultsTest, ErrorBlocksAreWholeOrAbsent) {
    const std::string errors = File("ERROR_orvane_inicializar.txt");
    FailEachOperation(
        [&] {
            SetUp();
            orvane::PropertiesFile settings;
            settings.Load(File("application.properties"));
            settings.RemoveKey("webservices.send");
            settings.Save(File("application.properties"));
            WriteBytes(errors, "earlier\r\n");
        },
        [&] { Init(t, install); },
        [&](int) {
            int status = Status(t).first;
            EXPECT_TRUE(status == -50 || status == -51) << status;
            std::string now = ReadBytes(errors);
            ASSERT_EQ(now.rfind("earlier\r\n", 0), 0u);
            std::string added = now.substr(9);
            if (!added.empty()) {
                EXPECT_EQ(added.rfind(kStars63 + "\r\n", 0), 0u) << added;
                EXPECT_EQ(added.substr(added.size() - 4), "  \r\n") << added;
            }
        });
}

// The seal: the sealed log either stays as it was with the running log
// intact, or gains the running log's complete signed block and the running
// log goes; an earlier day's sealed log may be archived on the way.
TEST_F(FaultsTest, SealIsAllOrNothing) {
    const std::string visor = File("visor_sucesos.log");
    const std::string running = File("orvane_sucesos.log");
    const std::string archive =
        File(std::string("visor_sucesos") + LocalDateSuffix(time(nullptr) - 86400));
    const std::string queries = File("RECV.log");
    const std::string queriesArchive =
        File(std::string("RECV") + LocalDateSuffix(time(nullptr) - 86400));
    std::string visorBefore = "------=earlier--\r\n";
    std::string runningBefore;
    std::string queriesBefore;
    FailEachOperation(
        [&] {
            SetUp();
            Init(t, install);
            Receive("uno");
            // Records logged from here on are dropped: the running log stays
            // as it is now while the seal runs.
            log4cplus::Logger::shutdown();
            runningBefore = ReadBytes(running);
            WriteBytes(visor, visorBefore);
            AgeFile(visor, 86400);
            std::remove(archive.c_str());
            // A daily log of yesterday, renamed to its dated name.
            queriesBefore = ReadBytes(queries);
            AgeFile(queries, 86400);
            std::remove(queriesArchive.c_str());
        },
        [&] { t.FinalizeClass(); },
        [&](int failAt) {
            const std::string block = SealedBlock(runningBefore);
            bool archived = Exists(archive);
            bool sealed = !Exists(running);
            if (archived) {
                EXPECT_EQ(ReadBytes(archive), visorBefore);
            }
            if (sealed) {
                EXPECT_EQ(ReadBytes(visor), archived ? block : visorBefore + block);
            } else {
                EXPECT_EQ(ReadBytes(running), runningBefore);
                if (archived) {
                    EXPECT_FALSE(Exists(visor));
                } else {
                    EXPECT_EQ(ReadBytes(visor), visorBefore);
                }
            }
            // The daily log stands under one of its two names, whole.
            EXPECT_NE(Exists(queries), Exists(queriesArchive));
            EXPECT_EQ(ReadBytes(Exists(queries) ? queries : queriesArchive), queriesBefore);
            if (failAt == 0) {
                EXPECT_TRUE(sealed && archived);
                EXPECT_TRUE(Exists(queriesArchive));
            }
        });
}

// The block copy never reports a copy that failed, and never touches its
// source.
TEST_F(FaultsTest, BlockCopyNeverReportsAFailedCopy) {
    const std::string source = File("origen.bin");
    const std::string target = File("copia.bin");
    const std::string bytes(200000, 'b');
    int r = 0;
    FailEachOperation(
        [&] {
            WriteBytes(source, bytes);
            std::remove(target.c_str());
        },
        [&] { r = orvane::FileOps().CopyFileBlocks(source, target, 1024, 1); },
        [&](int failAt) {
            EXPECT_EQ(ReadBytes(source), bytes);
            if (failAt == 0 || r == 0) {
                EXPECT_EQ(r, 0);
                EXPECT_EQ(ReadBytes(target), bytes);
            }
        });
}

// An acknowledgement too large for the answer comes as a file that is moved
// into SourceIn: accepted is accepted, and the answer always names a complete
// acknowledgement file, wherever it lies.
TEST_F(FaultsTest, AcceptedSendAlwaysNamesACompleteAcknowledgement) {
    const std::string delivered = work / "acuse_grande.xml";
    const std::string content = "<acuse>grande</acuse>";
    int r = 0;
    FailEachOperation(
        [&] {
            SetUp();
            Init(t, install);
            setenv("ORVANE_FAKE_SOAP", ("0|0|ACUSE_FILE_BIG|ID-9|" + delivered).c_str(), 1);
            WriteBytes(delivered, content);
        },
        [&] { r = Send(); },
        [&](int failAt) {
            if (r == -32) {
                // The settings could not be read: refused before sending.
                EXPECT_FALSE(Exists(dump));
                EXPECT_EQ(ReadBytes(delivered), content);
                return;
            }
            EXPECT_EQ(r, 0) << answer;
            EXPECT_EQ(ReadBytes(answer), content) << answer;
            for (const auto& [name, bytes] : FilesIn(File("SourceIn"))) {
                EXPECT_EQ(bytes, content) << name;
            }
            if (failAt == 0) {
                EXPECT_EQ(std::string(answer), File("SourceIn/orvane_acuse_T-1_ID-9.xml"));
                EXPECT_FALSE(Exists(delivered));
            }
        });
}

// A delivered response file is moved into SourceIn; when that fails, the
// answer names the complete file where the module left it.
TEST_F(FaultsTest, QueryAnswerNamesACompleteResponseUnderEveryFault) {
    const std::string delivered = work / "respuesta.xml";
    int r = 0;
    FailEachOperation(
        [&] {
            SetUp();
            Init(t, install);
            setenv("ORVANE_FAKE_SOAP", ("0|0|00||" + delivered).c_str(), 1);
            WriteBytes(delivered, "<r>1</r>");
        },
        [&] { r = Receive(); },
        [&](int failAt) {
            // Only a failed look at the delivered file can make it "missing",
            // and only a failed read of the settings stops the query before
            // it is sent; either way the delivered file is where it was.
            if (r == -28 || r == -32) {
                EXPECT_NE(failAt, 0);
                EXPECT_EQ(ReadBytes(delivered), "<r>1</r>");
            } else {
                EXPECT_EQ(r, 0) << answer;
                EXPECT_EQ(ReadBytes(answer), "<r>1</r>") << answer;
            }
            for (const auto& [name, bytes] : FilesIn(File("SourceIn"))) {
                EXPECT_EQ(bytes, "<r>1</r>") << name;
            }
            // Once the fault is gone, the next query is stored.
            WriteBytes(delivered, "<r>2</r>");
            EXPECT_EQ(Receive(), 0);
            EXPECT_EQ(ReadBytes(answer), "<r>2</r>");
            EXPECT_FALSE(Exists(delivered));
        });
}

// The acknowledgement file of configuration.generateResponse: appended whole
// or not at all under the service's identity, a complete new file or none
// under a fresh one; the send stays accepted either way.
TEST_F(FaultsTest, GeneratedAcknowledgementFilesAreWholeOrAbsent) {
    const std::string named = File("SourceIn/orvane_acuse_T-1_ID-7.xml");
    int r = 0;
    for (bool fromService : {true, false}) {
        SCOPED_TRACE(fromService ? "identity from the service" : "fresh identity");
        FailEachOperation(
            [&] {
                SetUp();
                Init(t, install);
                Set("configuration.generateResponse", "true");
                setenv("ORVANE_FAKE_SOAP",
                       fromService ? "0|0|00|ID-7|<acuse>x</acuse>" : "0|0|00||<acuse>x</acuse>",
                       1);
                if (fromService) {
                    WriteBytes(named, "earlier");
                }
            },
            [&] { r = Send(); },
            [&](int failAt) {
                if (r == -32) {
                    EXPECT_FALSE(Exists(dump));
                    return;
                }
                EXPECT_EQ(r, 0);
                EXPECT_STREQ(answer, "<acuse>x</acuse>");
                auto files = FilesIn(File("SourceIn"));
                if (fromService) {
                    ASSERT_EQ(files.size(), 1u);
                    std::string now = ReadBytes(named);
                    EXPECT_TRUE(now == "earlier" || now == "earlier<acuse>x</acuse>") << now;
                    if (failAt == 0) {
                        EXPECT_EQ(now, "earlier<acuse>x</acuse>");
                    }
                } else {
                    EXPECT_LE(files.size(), 1u);
                    for (const auto& [name, bytes] : files) {
                        EXPECT_EQ(bytes, "<acuse>x</acuse>") << name;
                    }
                    if (failAt == 0) {
                        EXPECT_EQ(files.size(), 1u);
                    }
                }
            });
    }
}

TEST_F(FaultsTest, FreshIdentitiesNeverShareAFile) {
    Init(t, install);
    Set("configuration.generateResponse", "true");
    setenv("ORVANE_FAKE_SOAP", "0|0|00||<acuse>x</acuse>", 1);
    // Within one second the timestamp identity repeats: the files must not.
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(Send(), 0);
    }
    auto files = FilesIn(File("SourceIn"));
    EXPECT_EQ(files.size(), 3u);
    for (const auto& [name, bytes] : files) {
        EXPECT_EQ(bytes, "<acuse>x</acuse>") << name;
    }
}

TEST_F(FaultsTest, RequestsRefusedBeforeAnythingIsSent) {
    struct Case {
        const char* label;
        std::function<void()> setUp;
        int code;
        const char* answer;
    } cases[] = {
        {"empty SourceIn", [&] { Set("configuration.pathSourceIn", ""); }, -30,
         "-30|El valor de configuration.pathSourceIn esta vacio."},
        {"empty AttachIn", [&] { Set("configuration.pathAttachIn", ""); }, -30,
         "-30|El valor de configuration.pathAttachIn esta vacio."},
        {"proxy password that does not decrypt",
         [&] {
             Set("proxy.active", "true");
             Set("proxy.password", std::string(30, 'Z'));
         },
         -31, "-31|No se pudo descifrar el valor de proxy.password."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        Init(t, install);
        c.setUp();
        unlink(dump.c_str());
        EXPECT_EQ(Send(), c.code);
        EXPECT_STREQ(answer, c.answer);
        EXPECT_EQ(Receive(), c.code);
        EXPECT_STREQ(answer, c.answer);
        EXPECT_FALSE(Exists(dump)) << "the SOAP module was called";
    }
}

TEST_F(FaultsTest, ResponseNameThatWouldNotFitTheAnswerIsRefused) {
    // An installation folder of 480 bytes: its working folders fit their
    // record fields, but names in SourceIn pass 511 bytes.
    std::string deep = work.path();
    while (deep.size() < 480) {
        deep += "/" + std::string(std::min<size_t>(200, 480 - deep.size() - 1), 'd');
    }
    ASSERT_EQ(system(("mkdir -p " + deep).c_str()), 0);
    WriteBytes(deep + "/log4cplus.properties", ReadBytes(File("log4cplus.properties")));
    WriteBytes(deep + "/application.properties", ReadBytes(File("application.properties")));
    install = deep;
    Init(t, install);
    ASSERT_EQ(Status(t).first, 0);
    const std::string delivered = work / "respuesta.xml";
    WriteBytes(delivered, "<r/>");
    setenv("ORVANE_FAKE_SOAP", ("0|0|00||" + delivered).c_str(), 1);
    EXPECT_EQ(Receive(), -29);
    EXPECT_STREQ(answer, "-29|La ruta del archivo de respuesta es demasiado larga.");
    EXPECT_EQ(ReadBytes(delivered), "<r/>");
    EXPECT_TRUE(FilesIn(File("SourceIn")).empty());
}

int ThrowOnCreateFolder(int operation, const char*) {
    if (operation == ORVANE_FILE_CREATE_FOLDER) {
        throw std::bad_alloc();
    }
    return 0;
}

TEST_F(FaultsTest, UnexpectedFailureInsideTheStartIsAFailureStatus) {
    OrvaneSetFaultHook(ThrowOnCreateFolder);
    Init(t, install);
    OrvaneSetFaultHook(nullptr);
    auto [r, text] = Status(t);
    EXPECT_EQ(r, -53);
    EXPECT_EQ(text, "-53|Error interno del componente al inicializar.");
}

TEST_F(FaultsTest, LoggedValuesCannotForgeRecords) {
    Init(t, install);
    Receive("T-1\r\n2026-01-01 00:00:00 INFO forged\x01");
    t.FinalizeClass();
    for (const char* log : {"RECV.log", "visor_sucesos.log"}) {
        std::string text = ReadBytes(File(log));
        EXPECT_NE(text.find("T-1\\r\\n2026-01-01 00:00:00 INFO forged\\x01"), std::string::npos)
            << log;
        EXPECT_EQ(text.find("\n2026-01-01 00:00:00 INFO forged"), std::string::npos) << log;
    }
}

// Several host processes on one installation: their seals never interleave,
// every signature verifies, and every record is sealed exactly once.
TEST_F(FaultsTest, SeveralProcessesSealEveryRecordOnce) {
    Transaction first;
    Init(first, install);  // the first use records the working folders
    first.FinalizeClass();
    const int kProcesses = 6;
    const int kQueries = 15;
    std::vector<pid_t> children;
    for (int p = 0; p < kProcesses; ++p) {
        std::string tag = "p" + std::to_string(p);
        std::string hold = std::to_string((p * 37) % 120);
        std::vector<std::string> args = {ORVANE_SESSION_CHILD,
                                         install,
                                         std::string(ORVANE_FAKE_MODULES_DIR) + "/present",
                                         tag,
                                         std::to_string(kQueries),
                                         hold};
        std::vector<char*> argv;
        for (std::string& arg : args) {
            argv.push_back(&arg[0]);
        }
        argv.push_back(nullptr);
        pid_t pid = 0;
        ASSERT_EQ(posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ), 0);
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    }
    // The last process to finalise sealed everything.
    EXPECT_FALSE(Exists(File("orvane_sucesos.log")));
    const std::string visor = ReadBytes(File("visor_sucesos.log"));
    std::regex signature("\r\n------=([0-9A-F ]{44})--\r\n");
    std::multiset<std::string> queries;
    size_t start = 0;
    int blocks = 0;
    for (auto it = std::sregex_iterator(visor.begin(), visor.end(), signature);
         it != std::sregex_iterator(); ++it) {
        size_t at = static_cast<size_t>(it->position());
        std::string running = visor.substr(start, at - start);
        EXPECT_EQ(SealedBlock(running), visor.substr(start, at + it->length() - start))
            << "block " << blocks;
        std::regex consulta("Consulta    => (p[0-9]+-[0-9]+)\r\n");
        for (auto q = std::sregex_iterator(running.begin(), running.end(), consulta);
             q != std::sregex_iterator(); ++q) {
            queries.insert((*q)[1]);
        }
        start = at + static_cast<size_t>(it->length());
        ++blocks;
    }
    EXPECT_EQ(start, visor.size()) << "bytes after the last signature";
    EXPECT_GE(blocks, 1);
    for (int p = 0; p < kProcesses; ++p) {
        for (int q = 0; q < kQueries; ++q) {
            std::string name = "p" + std::to_string(p) + "-" + std::to_string(q);
            EXPECT_EQ(queries.count(name), 1u) << name;
        }
    }
}

}  // namespace
