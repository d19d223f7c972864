/*
 * Stores bytes as a new file and builds file names from the service's text. StoreFile tries the
 * plain name, then numbered names, each created only if nothing exists at that path. WriteWhole
 * writes, syncs and closes the file, removing it on failure. Every file step first asks the fault
 * hook, so tests can make any one fail.
 */
#include "storedfile.h"

#include <cstdio>

#include "faulthook.h"
#include "safename.h"
#include "system.h"

namespace orvane_ws_receptor {

namespace {

using orvane::shared::FaultInjected;

// Writes and syncs an open file; false when any step fails. The file is
// closed either way.
bool WriteWhole(std::FILE* file, const std::string& path, std::string_view bytes) {
    const char* name = path.c_str();
    // Once a step fails, the steps after it are skipped, but the file is still closed below.
    bool written = !FaultInjected(ORVANE_FILE_WRITE, name) &&
                   std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    written = written && !FaultInjected(ORVANE_FILE_SYNC, name) && SyncFile(file);
    // The hook is asked before fclose, so the file is closed even when a failure is injected.
    const bool closeRefused = FaultInjected(ORVANE_FILE_CLOSE, name);
    return std::fclose(file) == 0 && !closeRefused && written;
}

}  // namespace

std::string StoreFile(std::string folder, const std::string& name, std::string_view bytes,
                      size_t maxPathLength) {
    if (folder.empty() || !IsFolder(folder)) {
        folder = TemporaryFolder();
    }
    // At most 1000 names are tried: name, 1_name, up to 999_name.
    for (int n = 0; n < 1000; ++n) {
        const std::string candidate =
            JoinPath(folder, n == 0 ? name : std::to_string(n) + "_" + name);
        // A path the caller could not report would leave a file nobody knows of.
        if (candidate.size() > maxPathLength) {
            return std::string();
        }
        if (FaultInjected(ORVANE_FILE_OPEN, candidate.c_str())) {
            return std::string();
        }
        bool exists = false;
        std::FILE* file = CreateNewFile(candidate, &exists);
        if (file == nullptr) {
            if (exists) {
                // Only a path already taken moves on to the next number; any other failure ends
                // the search.
                continue;
            }
            return std::string();
        }
        if (!WriteWhole(file, candidate, bytes)) {
            // A file that was created but not fully written is removed, unless removal is made to
            // fail.
            if (!FaultInjected(ORVANE_FILE_REMOVE, candidate.c_str())) {
                std::remove(candidate.c_str());
            }
            return std::string();
        }
        return candidate;
    }
    return std::string();
}

std::string SafeFileName(const std::string& text, const char* fallback) {
    // Only the text's last path component is kept, cut to at most 120 characters.
    std::string safe = orvane::shared::SafeNamePart(orvane::shared::LastPathComponent(text), 120);
    return safe.empty() ? std::string(fallback) : safe;
}

}  // namespace orvane_ws_receptor
