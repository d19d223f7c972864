// orvane init's write path, failing each of its file operations in turn:
// either both settings files stand whole or neither does, and no failure
// reads as success.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "faulthook.h"
#include "files.h"

namespace {

namespace fs = std::filesystem;

// Fault plan for one Make call, kept in the global g_faults because FailChosen is handed to
// SetFaultHook as a bare function and has no other way to reach it.
struct Faults {
    int failAt = 0;            // this operation fails (0: none)
    bool removesFail = false;  // and so does every removal after it
    // Counts the operations the hook has seen in the current Make call. After the clean run it
    // holds the total that the test loops over.
    int count = 0;
};
Faults g_faults;

// Runs once per file operation and numbers them from 1, so failAt 0 never matches. With failAt 3,
// the third operation fails. If removesFail is also set, every removal numbered 4 or later fails
// as well, while other later operations go through.
int FailChosen(int operation, const char*) {
    ++g_faults.count;
    if (g_faults.count == g_faults.failAt) {
        return 1;
    }
    // The failAt != 0 test keeps the plan {0, true} from failing removals in a run that is meant
    // to succeed.
    return g_faults.removesFail && g_faults.failAt != 0 && g_faults.count > g_faults.failAt &&
           operation == ORVANE_FILE_REMOVE;
}

// Maps each file name directly inside folder to its full bytes. The error code is swallowed, so a
// folder that does not exist yields an empty map, and that empty map is how "neither file" is
// checked.
std::map<std::string, std::string> FilesIn(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(folder, ignored)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    return files;
}

class InstallFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The random seed and the test's name keep test runs from sharing a folder.
        root = fs::temp_directory_path() /
               ("orvane-initfiles-" +
                std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
    }
    void TearDown() override {
        // Leaves no hook installed for whatever runs next.
        orvane::shared::SetFaultHook(nullptr);
        fs::remove_all(root);
    }

    bool Make(int failAt, bool removesFail, std::string* error) {
        // Each attempt starts with no folder, so any file found afterwards was written by this
        // call alone.
        fs::remove_all(root);
        // count restarts at 0, so the operations of this call are numbered from 1, matching the
        // numbering of the clean run.
        g_faults = Faults{failAt, removesFail, 0};
        orvane::shared::SetFaultHook(FailChosen);
        const fs::path folder = root / "inst";
        const bool made = orvane::cli::MakeInstallationFiles(
            folder.string(), (folder / "log4cplus.properties").string(), kLogging,
            (folder / "application.properties").string(), kSettings, error);
        orvane::shared::SetFaultHook(nullptr);
        return made;
    }

    const std::string kLogging = "log4cplus.rootLogger=INFO, R\r\n";
    const std::string kSettings = "webservices.send=http://127.0.0.1:18080/\r\n";
    fs::path root;
};

TEST_F(InstallFilesTest, EachFailingOperationLeavesNeitherFile) {
    std::string error;
    ASSERT_TRUE(Make(0, false, &error)) << error;
    const std::map<std::string, std::string> whole = {{"application.properties", kSettings},
                                                      {"log4cplus.properties", kLogging}};
    EXPECT_EQ(FilesIn(root / "inst"), whole);
    // The clean run's operation count sets the loop's range, so each operation is made to fail
    // once in each pass.
    const int total = g_faults.count;
    ASSERT_GT(total, 0);

    // In the first pass only the chosen operation fails, so cleanup must remove everything. In the
    // second pass cleanup's removals fail too, so leftovers are allowed but must be reported.
    for (bool removesFail : {false, true}) {
        for (int failAt = 1; failAt <= total; ++failAt) {
            SCOPED_TRACE("operation " + std::to_string(failAt) + " of " + std::to_string(total) +
                         (removesFail ? ", removals failing too" : ""));
            error.clear();
            EXPECT_FALSE(Make(failAt, removesFail, &error));
            EXPECT_FALSE(error.empty());
            const std::map<std::string, std::string> left = FilesIn(root / "inst");
            if (!removesFail) {
                EXPECT_TRUE(left.empty());
                continue;
            }
            // What could not be removed is named, so the user can clear it.
            for (const auto& [name, bytes] : left) {
                EXPECT_NE(error.find(name), std::string::npos) << error;
                EXPECT_NE(error.find("left there"), std::string::npos) << error;
            }
        }
    }
}

}  // namespace
