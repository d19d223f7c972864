// Hand-built ZIP archives for the tests of XValidateZip: every header field
// can be forged, which a ZIP writer would not allow.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zipfixture {

const uint16_t kStored = 0;
const uint16_t kDeflated = 8;

// One entry as it is written: the local header, the data and the central
// directory record all say the same, unless a field is forged.
struct Entry {
    std::string name;
    uint16_t method = kStored;
    uint16_t flags = 0;
    std::string data;  // as stored in the archive (compressed when deflated)
    uint32_t crc = 0;
    uint32_t size = 0;                       // uncompressed size
    std::optional<uint32_t> compressedSize;  // default: data.size()
    uint32_t externalAttributes = 0;
    uint16_t madeBy = 20;  // MS-DOS, 2.0; (3 << 8) | 20 for Unix
};

Entry Stored(const std::string& name, const std::string& content);
Entry Deflated(const std::string& name, const std::string& content);
// `count` zero bytes, deflated without ever holding them in memory.
Entry DeflatedZeros(const std::string& name, uint64_t count);

// The archive bytes; `countOverride` forges the entry count of the end
// record.
std::string Build(const std::vector<Entry>& entries,
                  std::optional<uint16_t> countOverride = std::nullopt);

}  // namespace zipfixture
