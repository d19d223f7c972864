#include "logsession.h"

#include "fileutil.h"
#include "platform/platform.h"

namespace orvane {

namespace {

struct Held {
    String folder;
    platform::FileHandle file = platform::kInvalidFile;
};

Held& Current() {
    static Held held;
    return held;
}

platform::FileHandle OpenLock(std::string_view folder) {
    // Append mode creates the file when missing and never changes its bytes.
    return platform::OpenFile(JoinPath(folder, LogSession::kLockFile), platform::OpenMode::Append);
}

}  // namespace

void LogSession::Join(std::string_view installationFolder, int waitMilliseconds) {
    Held& held = Current();
    if (held.file != platform::kInvalidFile && held.folder == installationFolder) {
        return;
    }
    Leave();
    platform::FileHandle file = OpenLock(installationFolder);
    if (file == platform::kInvalidFile) {
        return;
    }
    if (!platform::LockFile(file, platform::LockMode::Shared, waitMilliseconds)) {
        // Logging goes on regardless; only the seal's rule is weakened.
        platform::CloseFile(file);
        return;
    }
    held.folder = installationFolder;
    held.file = file;
}

bool LogSession::TakeOver(std::string_view installationFolder) {
    Held& held = Current();
    if (held.file == platform::kInvalidFile || held.folder != installationFolder) {
        Leave();
        held.file = OpenLock(installationFolder);
        held.folder = installationFolder;
        if (held.file == platform::kInvalidFile) {
            return false;
        }
    } else {
        // Windows cannot turn a shared lock into an exclusive one: let it go
        // first. A process that joins meanwhile simply wins the seal.
        platform::UnlockFile(held.file);
    }
    return platform::LockFile(held.file, platform::LockMode::Exclusive, 0);
}

void LogSession::Leave() {
    Held& held = Current();
    if (held.file != platform::kInvalidFile) {
        platform::CloseFile(held.file);
    }
    held.file = platform::kInvalidFile;
    // The folder's block goes too: nothing of a session outlives it.
    held.folder.clear();
    held.folder.shrink_to_fit();
}

}  // namespace orvane
