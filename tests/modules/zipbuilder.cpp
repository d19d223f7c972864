/*
 * Builds ZIP archive bytes by hand for tests. Stored, Deflated and DeflatedZeros each return an
 * Entry whose crc and size describe the uncompressed content and whose data holds the bytes to
 * write, so a test can forge any field before handing the list to Build. Build writes each local
 * header followed by its data, collects the matching central directory records in a second string,
 * then appends that directory and the end-of-central-directory record. Every header carries the
 * same fixed DOS time and date.
 */
#include "zipbuilder.h"

#include <gtest/gtest.h>
#include <zlib.h>

namespace zipfixture {

namespace {

// Writes little-endian, low byte first, and only the low 16 bits: 0x12345 gives bytes 0x45, 0x23.
void Put16(std::string& out, uint32_t value) {
    out += static_cast<char>(value & 0xff);
    out += static_cast<char>((value >> 8) & 0xff);
}

// Low half first, so 0x04034b50 comes out as bytes 50 4b 03 04, the byte order ZIP headers use.
void Put32(std::string& out, uint32_t value) {
    Put16(out, value & 0xffff);
    Put16(out, value >> 16);
}

// DOS packing: hour in bits 11-15, minute in 5-10, seconds/2 in 0-4; the date holds years since
// 1980 in bits 9-15, month in 5-8 and day in 0-4.
const uint32_t kDosTime = (12 << 11) | (30 << 5);                // 12:30:00
const uint32_t kDosDate = ((2024 - 1980) << 9) | (5 << 5) | 17;  // 2024-05-17

// Raw deflate (no zlib wrapper), as ZIP stores it. `feed` is called until it
// returns false, filling the input each time.
template <typename Feed>
std::string Deflate(Feed&& feed) {
    z_stream stream{};
    // Negative window bits select raw deflate with a 32 KiB window at level 9; a failed init is
    // only recorded by the gtest check, and the function carries on.
    EXPECT_EQ(deflateInit2(&stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out;
    std::string input;
    char buffer[64 * 1024];
    bool more = true;
    while (more) {
        input.clear();
        // The last chunk is compressed with Z_FINISH so the stream gets its final block.
        more = feed(input);
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(input.size());
        int flush = more ? Z_NO_FLUSH : Z_FINISH;
        // Loops while deflate fills the whole 64 KiB buffer, because output may still be pending;
        // a partly filled buffer means this input has been taken in, or the stream is finished
        // under Z_FINISH.
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof(buffer);
            deflate(&stream, flush);
            out.append(buffer, sizeof(buffer) - stream.avail_out);
        } while (stream.avail_out == 0);
    }
    deflateEnd(&stream);
    return out;
}

uint32_t Crc(const std::string& content) {
    return static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(content.data()),
                                       static_cast<uInt>(content.size())));
}

}  // namespace

Entry Stored(const std::string& name, const std::string& content) {
    Entry entry;
    entry.name = name;
    entry.data = content;
    entry.crc = Crc(content);
    entry.size = static_cast<uint32_t>(content.size());
    return entry;
}

Entry Deflated(const std::string& name, const std::string& content) {
    // Starting from Stored makes crc and size describe the uncompressed content before data is
    // replaced by the compressed bytes; compressedSize stays unset, so Build uses data.size().
    Entry entry = Stored(name, content);
    entry.method = kDeflated;
    // One feed call hands over all content and returns false, so the whole stream is produced in a
    // single Z_FINISH pass.
    entry.data = Deflate([&](std::string& input) {
        input = content;
        return false;
    });
    return entry;
}

Entry DeflatedZeros(const std::string& name, uint64_t count) {
    // One 1 MiB block of zeros is reused for every chunk, so memory stays at one block however
    // large count is.
    const std::string block(1 << 20, '\0');
    uint64_t left = count;
    uLong crc = crc32(0, nullptr, 0);
    Entry entry;
    entry.name = name;
    entry.method = kDeflated;
    entry.data = Deflate([&](std::string& input) {
        // With count = 100 MiB, each call takes 1 MiB and left reaches 0 on the 100th call, which
        // returns false and finishes the stream; count = 0 takes nothing and finishes an empty
        // stream at once.
        size_t take = left < block.size() ? static_cast<size_t>(left) : block.size();
        input.assign(block, 0, take);
        // The CRC is carried across chunks from the crc32(0, nullptr, 0) seed, so it ends as the
        // CRC of all count bytes.
        crc = crc32(crc, reinterpret_cast<const Bytef*>(input.data()), static_cast<uInt>(take));
        left -= take;
        return left > 0;
    });
    entry.crc = static_cast<uint32_t>(crc);
    // Only the low 32 bits of count are kept.
    entry.size = static_cast<uint32_t>(count);
    return entry;
}

std::string Build(const std::vector<Entry>& entries, std::optional<uint16_t> countOverride) {
    std::string out;
    std::string directory;
    for (const Entry& entry : entries) {
        // Offset of this local header, stored in its central record so a reader can find it.
        uint32_t offset = static_cast<uint32_t>(out.size());
        // A forged compressedSize changes only header fields; the bytes written are always
        // entry.data.
        uint32_t compressed =
            entry.compressedSize.value_or(static_cast<uint32_t>(entry.data.size()));
        // Shared field run, from version needed to extra-field length, so the local header and
        // central record always carry identical values here.
        auto common = [&](std::string& header) {
            Put16(header, 20);  // version needed: 2.0
            Put16(header, entry.flags);
            Put16(header, entry.method);
            Put16(header, kDosTime);
            Put16(header, kDosDate);
            Put32(header, entry.crc);
            Put32(header, compressed);
            Put32(header, entry.size);
            Put16(header, static_cast<uint32_t>(entry.name.size()));
            Put16(header, 0);  // extra field
        };
        Put32(out, 0x04034b50);
        common(out);
        out += entry.name;
        out += entry.data;

        // The central record adds version made by before the shared run, then comment length,
        // start disk, internal and external attributes, the local header offset and the name.
        Put32(directory, 0x02014b50);
        Put16(directory, entry.madeBy);
        common(directory);
        Put16(directory, 0);  // comment
        Put16(directory, 0);  // disk
        Put16(directory, 0);  // internal attributes
        Put32(directory, entry.externalAttributes);
        Put32(directory, offset);
        directory += entry.name;
    }
    uint32_t directoryOffset = static_cast<uint32_t>(out.size());
    out += directory;
    // countOverride replaces both the per-disk and total entry counts; otherwise entries.size() is
    // truncated to 16 bits.
    uint16_t count = countOverride.value_or(static_cast<uint16_t>(entries.size()));
    Put32(out, 0x06054b50);
    // Disk numbers are zero, describing a single-disk archive.
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, count);
    Put16(out, count);
    Put32(out, static_cast<uint32_t>(directory.size()));
    Put32(out, directoryOffset);
    Put16(out, 0);  // comment
    return out;
}

}  // namespace zipfixture
