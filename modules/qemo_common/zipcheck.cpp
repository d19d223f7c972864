#include "zipcheck.h"

#include <zip.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "faulthook.h"
#include "platform.h"

namespace qemo_common {

namespace {

struct ArchiveDiscard {
    void operator()(zip_t* archive) const { zip_discard(archive); }
};

struct EntryClose {
    void operator()(zip_file_t* entry) const { zip_fclose(entry); }
};

const size_t kChunk = 64 * 1024;

char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// Inflates the entry and lets libzip compare size and CRC-32 with the
// directory. libzip does not stop inflating at the declared size, so the
// reads stop there: a bomb that lies about its size costs at most
// kMaxEntryBytes + 1 bytes of work and one chunk of memory.
bool ReadsBackIntact(zip_t* archive, uint64_t declaredSize) {
    std::unique_ptr<zip_file_t, EntryClose> entry(zip_fopen_index(archive, 0, 0));
    if (!entry) {
        return false;  // encrypted, or a compression method libzip lacks
    }
    std::vector<uint8_t> chunk(kChunk);
    uint64_t remaining = declaredSize;
    while (remaining > 0) {
        zip_uint64_t want = remaining < kChunk ? remaining : kChunk;
        zip_int64_t got = zip_fread(entry.get(), chunk.data(), want);
        if (got <= 0) {
            return false;  // damaged data, or shorter than declared
        }
        remaining -= static_cast<uint64_t>(got);
    }
    // The read that finds the end is the one on which libzip checks the
    // CRC; any byte beyond the declared size is a lie.
    return zip_fread(entry.get(), chunk.data(), 1) == 0;
}

// An entry made on a Unix system whose mode says "symbolic link": its data
// is a path, not a document, and unpacking it elsewhere would follow it.
bool IsSymbolicLink(zip_t* archive) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, 0, 0, &system, &attributes) != 0) {
        return false;
    }
    const zip_uint32_t kTypeMask = 0170000;
    const zip_uint32_t kLink = 0120000;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & kTypeMask) == kLink;
}

uint32_t Little(const unsigned char* bytes, int count) {
    uint32_t value = 0;
    for (int i = count - 1; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

// The first entry's name exactly as the central directory stores it (libzip
// shows a NUL byte inside a name as a space, which would hide "a.exe\0.xml").
// Reads at most the end record's search window and one directory header.
// False when the directory cannot be found this simply (a ZIP64 archive,
// for one); the caller then stays on the safe side.
bool StoredFirstName(const char* path, std::string* name) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    const std::streamoff window = std::min<std::streamoff>(size, 22 + 65535);
    if (!in || window < 22) {
        return false;
    }
    std::vector<unsigned char> tail(static_cast<size_t>(window));
    in.seekg(size - window);
    if (!in.read(reinterpret_cast<char*>(tail.data()), window)) {
        return false;
    }
    for (std::streamoff at = window - 22; at >= 0; --at) {
        const unsigned char* end = tail.data() + at;
        if (Little(end, 4) != 0x06054b50) {
            continue;
        }
        const uint32_t directory = Little(end + 16, 4);
        unsigned char header[46];
        if (directory == 0xFFFFFFFFu || !in.seekg(directory) ||
            !in.read(reinterpret_cast<char*>(header), sizeof(header)) ||
            Little(header, 4) != 0x02014b50) {
            return false;
        }
        name->assign(Little(header + 28, 2), '\0');
        return in.read(&(*name)[0], static_cast<std::streamsize>(name->size())).good() ||
               name->empty();
    }
    return false;
}

}  // namespace

bool IsXmlEntryName(const char* name, bool spacesAllowed) {
    size_t length = std::strlen(name);
    const char suffix[] = ".xml";
    const size_t suffixLength = sizeof(suffix) - 1;
    if (length <= suffixLength) {
        return false;
    }
    for (size_t i = 0; i < suffixLength; ++i) {
        if (Lower(name[length - suffixLength + i]) != suffix[i]) {
            return false;
        }
    }
    for (size_t i = 0; i < length; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 0x20 || (c == 0x20 && !spacesAllowed) || c == 0x7f ||
            std::strchr("\\:*?\"<>|", c) != nullptr) {
            return false;
        }
    }
    // Folder parts: each a real name, none leading out of the archive's root.
    size_t start = 0;
    for (size_t slash = 0; slash != std::string::npos; start = slash + 1) {
        slash = std::string(name).find('/', start);
        size_t end = slash == std::string::npos ? length : slash;
        std::string part(name + start, end - start);
        if (part.empty() || part == "." || part == "..") {
            return false;
        }
    }
    // The file's own name, after the last '/', has something before ".xml".
    const char* lastSlash = std::strrchr(name, '/');
    const size_t ownStart = lastSlash == nullptr ? 0 : static_cast<size_t>(lastSlash - name) + 1;
    return length - ownStart > suffixLength;
}

ZipVerdict ValidateZip(const char* path) {
    if (path == nullptr || path[0] == '\0') {
        return ZipVerdict::kMissing;
    }
    // The test hook: an opening that fails is a file that cannot be read.
    if (orvane::shared::FaultInjected(ORVANE_FILE_OPEN, path)) {
        return ZipVerdict::kUnreadable;
    }
    platform::OpenOutcome outcome = platform::OpenOutcome::kNotZip;
    std::unique_ptr<zip_t, ArchiveDiscard> archive(platform::OpenArchive(path, outcome));
    switch (outcome) {
        case platform::OpenOutcome::kOpened:
            break;
        case platform::OpenOutcome::kMissing:
            return ZipVerdict::kMissing;
        case platform::OpenOutcome::kUnreadable:
            return ZipVerdict::kUnreadable;
        case platform::OpenOutcome::kNotZip:
            return ZipVerdict::kNotZip;
    }
    if (!archive) {
        return ZipVerdict::kNotZip;
    }
    zip_int64_t entries = zip_get_num_entries(archive.get(), 0);
    if (entries < 0) {
        return ZipVerdict::kNotZip;
    }
    if (entries == 0) {
        return ZipVerdict::kEmpty;
    }
    if (entries > 1) {
        return ZipVerdict::kSeveralEntries;
    }
    // The name as stored, not converted: it is what the receiver will see.
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive.get(), 0, ZIP_FL_ENC_RAW, &stat) != 0 ||
        (stat.valid & ZIP_STAT_NAME) == 0 || (stat.valid & ZIP_STAT_SIZE) == 0) {
        return ZipVerdict::kNotZip;
    }
    // Spaces are fine in a name, unless they may stand for NUL bytes that
    // libzip replaced: then only the stored bytes can tell.
    std::string stored;
    const bool storedKnown = StoredFirstName(path, &stored);
    const bool hidesNul = !storedKnown || stored.find('\0') != std::string::npos;
    if (stat.name == nullptr || !IsXmlEntryName(stat.name, /*spacesAllowed=*/!hidesNul) ||
        IsSymbolicLink(archive.get())) {
        return ZipVerdict::kNotXml;
    }
    if (stat.size > kMaxEntryBytes) {
        return ZipVerdict::kEntryTooLarge;
    }
    if (!ReadsBackIntact(archive.get(), stat.size)) {
        return ZipVerdict::kEntryDamaged;
    }
    return ZipVerdict::kValid;
}

namespace platform {

zip_t* OpenFromSource(zip_source_t* source, OpenOutcome& outcome) {
    zip_error_t error;
    zip_error_init(&error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (archive == nullptr) {
        int code = zip_error_code_zip(&error);
        zip_source_free(source);  // closes the file
        zip_error_fini(&error);
        outcome = (code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_MEMORY)
                      ? OpenOutcome::kUnreadable
                      : OpenOutcome::kNotZip;
        return nullptr;
    }
    zip_error_fini(&error);
    outcome = OpenOutcome::kOpened;
    return archive;
}

}  // namespace platform

}  // namespace qemo_common
