// PropertiesFile::Load on hostile settings files: load the input, save what
// was read, load the saved file again. Whatever was read from a file must
// come back unchanged from the file we write, unless a key or value holds a
// byte that our own line format cannot carry (a line end or 0x1A).
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "propertiesfile.h"

namespace {

std::string Folder() {
    static std::string folder = [] {
        char pattern[] = "/tmp/orvane-fuzz-props-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::abort();
        }
        return std::string(pattern);
    }();
    return folder;
}

bool Carriable(std::string_view text) {
    return text.find_first_of("\n\r\x1A") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = Folder() + "/input.properties";
    const std::string saved = Folder() + "/saved.properties";
    FILE* file = std::fopen(input.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::abort();
    }

    orvane::PropertiesFile loaded;
    if (!loaded.Load(input) || !loaded.Save(saved)) {
        std::abort();
    }
    orvane::PropertiesFile reloaded;
    if (!reloaded.Load(saved)) {
        std::abort();
    }
    bool carriable = true;
    for (const auto& pair : loaded.Pairs()) {
        carriable = carriable && Carriable(pair.first) && Carriable(pair.second);
    }
    if (carriable && reloaded.Pairs() != loaded.Pairs()) {
        std::abort();
    }
    return 0;
}
