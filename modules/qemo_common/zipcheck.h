// The check of the ZIP file that a send transmits: it must hold exactly one
// entry, an XML file with a plain name. The file is treated as hostile input.
// Thread-safe.
#pragma once

#include <cstdint>

namespace qemo_common {

enum class ZipVerdict {
    kValid,
    kMissing,  // no file at the path
    kSeveralEntries,
    kNotXml,         // the one entry is not an XML file (a plain name, not a link)
    kEmpty,          // an archive without entries
    kNotZip,         // not a ZIP archive, or a damaged or truncated one
    kEntryDamaged,   // the entry's data cannot be read back intact
    kEntryTooLarge,  // the entry declares more than kMaxEntryBytes
    kUnreadable,     // the file exists but cannot be read
};

// The largest entry that is inflated to verify it. XML documents of the
// service are far smaller; a larger declaration is refused unread.
const uint64_t kMaxEntryBytes = uint64_t{64} << 20;

ZipVerdict ValidateZip(const char* path);

// True for a name such as "20100066603-01-F001-1.xml" or "envios/F001.xml":
// a relative path of names joined by "/" whose last one ends in ".xml" in
// any case with something before it; no empty, "." or ".." part, no drive,
// no control character or character that a Windows file name cannot hold;
// and no space unless `spacesAllowed`.
bool IsXmlEntryName(const char* name, bool spacesAllowed);

}  // namespace qemo_common
