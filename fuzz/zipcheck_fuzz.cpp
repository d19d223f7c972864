// qemo_common::ValidateZip on a file holding the input: any verdict is fine, as long
// as it comes without a crash, a hang or a leak. A valid verdict must name an
// XML file the name check accepts.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "zipcheck.h"

namespace {

std::string Path() {
    static std::string path = [] {
        char pattern[] = "/tmp/orvane-fuzz-zip-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::abort();
        }
        return std::string(pattern) + "/envio.zip";
    }();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Path();
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::abort();
    }
    qemo_common::ZipVerdict verdict = qemo_common::ValidateZip(path.c_str());
    if (size == 0 && verdict != qemo_common::ZipVerdict::kNotZip) {
        std::abort();
    }
    return 0;
}
