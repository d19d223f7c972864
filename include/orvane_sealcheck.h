/* Checking a sealed log: visor_sucesos.log and its dated archives.
 *
 * At every finalisation the component appends the running log to the sealed
 * log, text mode (CR LF line ends), then the line that closes its last line
 * (an empty line when the running log ended with a line end), then the
 * signature line "------=<SHA-1 of the running log's bytes>--". The check
 * reads the file once, front to back, with bounded memory, and reports each
 * block: where it lies, its lines and the time span of its records, and
 * whether its signature line matches the digest of its bytes (taken with
 * CR LF line ends as written; a running log written with LF line ends is
 * recognised too). Bytes after the last signature line are an unsealed tail
 * (an append that never finished), reported apart from broken blocks.
 *
 * A block that does not match is named by its position, lines and time
 * span: a digest cannot tell which line changed. The digest has no secret
 * key: the seal detects changes made by anyone who does not also recompute
 * the signature lines; it is not proof against a determined forger. Blocks
 * that were swapped or removed whole still verify one by one; the check
 * marks a block whose records start before the previous block's end. */
#ifndef ORVANE_SEALCHECK_H
#define ORVANE_SEALCHECK_H

#include <stdint.h>

#include "orvane_api.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OrvaneSealBlock {
    int64_t offset;     /* byte position of the block's first byte, from 0 */
    int64_t bytes;      /* its length, up to its signature line */
    int64_t firstLine;  /* its first and last lines in the file, from 1; */
    int64_t lastLine;   /* the signature line is lastLine + 1 */
    int64_t records;    /* lines of the running log it holds */
    char firstTime[20]; /* "YYYY-MM-DD hh:mm:ss" of its first record; "" when none */
    char lastTime[20];  /* ... and of its last */
    char signature[45]; /* the digest text its signature line carries */
    char digest[45];    /* the digest of its bytes, as the seal computes it */
    int32_t verified;   /* 1 when the two are the same */
    int32_t outOfOrder; /* 1 when its first record is older than the last of the block before */
} OrvaneSealBlock;

typedef struct OrvaneSealSummary {
    int64_t blocks;     /* blocks found */
    int64_t broken;     /* blocks whose signature does not match */
    int64_t tailOffset; /* the unsealed tail: bytes after the last signature line */
    int64_t tailBytes;
    int64_t tailLines;
} OrvaneSealSummary;

/* Called once for each block, in the order of the file. */
typedef void (*OrvaneSealBlockCallback)(const OrvaneSealBlock* block, void* context);

/* Result codes of OrvaneVerifySealedLog. */
enum OrvaneSealResult {
    ORVANE_SEAL_VERIFIED = 0, /* every block verifies, nothing after the last (or an empty file) */
    ORVANE_SEAL_BROKEN = 1,   /* at least one block does not verify */
    ORVANE_SEAL_UNSEALED = 2, /* every block verifies, but bytes follow the last one */
    ORVANE_SEAL_NOT_A_LOG = -1, /* bytes, but not one signature line: not a sealed log */
    ORVANE_SEAL_UNREADABLE = -2 /* the file cannot be opened or read to its end */
};

/* Checks the sealed log at `path` (a byte string, as every path of the
   component). `onBlock` (may be null) sees every block; `summary` (may be
   null) receives the totals. Never throws. */
ORVANE_API int OrvaneVerifySealedLog(const char* path, OrvaneSealBlockCallback onBlock,
                                     void* context, OrvaneSealSummary* summary);

#ifdef __cplusplus
} /* extern "C" */
#endif

#endif /* ORVANE_SEALCHECK_H */
