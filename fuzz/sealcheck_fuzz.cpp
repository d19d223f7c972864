// The check of a sealed log on a file holding the input: any result is fine
// as long as it agrees with what was reported block by block.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "orvane_sealcheck.h"

namespace {

std::string Folder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/orvane-fuzz-seal-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::abort();
        }
        return std::string(pattern);
    }();
    return folder;
}

struct Seen {
    int64_t blocks = 0;
    int64_t broken = 0;
    int64_t end = 0;  // where the last block's signature line ended, at least
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/visor.log";
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::abort();
    }
    Seen seen;
    OrvaneSealSummary summary;
    int result = OrvaneVerifySealedLog(
        path.c_str(),
        [](const OrvaneSealBlock* block, void* context) {
            Seen* s = static_cast<Seen*>(context);
            if (block->offset < s->end || block->bytes < 0) {
                std::abort();  // blocks in order, never overlapping
            }
            s->end = block->offset + block->bytes + 53;
            ++s->blocks;
            s->broken += block->verified ? 0 : 1;
        },
        &seen, &summary);
    if (result == ORVANE_SEAL_UNREADABLE) {
        std::abort();
    }
    if (summary.blocks != seen.blocks || summary.broken != seen.broken ||
        summary.tailOffset + summary.tailBytes != static_cast<int64_t>(size) ||
        (result == ORVANE_SEAL_BROKEN) != (seen.broken > 0)) {
        std::abort();
    }
    return 0;
}
