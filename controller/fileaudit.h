// File digests, signed appends and calendar dates for the sealed event log.
// Stateless; callers make a local instance.
#pragma once

#include <cstdint>
#include <string_view>

#include "trackedmemory.h"

namespace orvane {

// A local calendar date; callers zero-fill it before passing it.
struct DateParts {
    int32_t year;
    int32_t month;      // 1..12
    char monthName[4];  // "Jan" .. "Dec", as the ctime text writes it
    int32_t day;        // 1..31
};

class FileAudit : public TrackedObject {
  public:
    FileAudit() = default;
    virtual ~FileAudit() = default;

    // SHA-1 of the file's raw bytes as "%08X %08X %08X %08X %08X".
    // 0 done (digest set); -1 no such entry; -2 cannot be opened (a line on
    // standard output); -3 the engine failed or a read failed before the end
    // (a line on standard output). `digest` is written only on success.
    int DigestFile(std::string_view path, String& digest);
    // Appends the source's lines to the target in text mode, then the line
    // "------=" + digest + "--". 0 when everything was written and is on the
    // disk; -2 when the source does not exist; -1 when the source could not
    // be opened or read to its end; -3 when the target could not be created,
    // opened, fully written or made durable. On every failure the target is
    // put back as it was.
    int AppendSigned(std::string_view source, std::string_view target, std::string_view digest);
    // The seal of the running log: DigestFile and AppendSigned in one read of
    // the source, so that the signature certainly covers the bytes copied.
    // `digest` receives the digest text on success. Codes as AppendSigned.
    // Every failure puts the target back to its former length (a target the
    // call created is removed): the target never holds an unsigned part.
    int SealInto(std::string_view source, std::string_view target, String& digest);
    // Today's local date.
    void GetCurrentDate(DateParts& date);
    // Local date of the file's last write; `date` is left as it was when
    // the file does not exist.
    void GetFileDate(std::string_view path, DateParts& date);
};

}  // namespace orvane
