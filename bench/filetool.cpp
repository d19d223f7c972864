// orvane_filetool: the controller's digest and copy as whole commands, so
// that they can be timed side by side with sha1sum and cp.
//   orvane_filetool digest FILE        prints the digest text
//   orvane_filetool copy SOURCE TARGET copies, exit status 0 on success
#include <cstdio>
#include <cstring>
#include <string>

#include "fileaudit.h"
#include "fileutil.h"

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "digest") == 0) {
        orvane::String digest;
        int code = orvane::FileAudit().DigestFile(argv[2], digest);
        std::printf("%s\n", digest.c_str());
        return code == 0 ? 0 : 1;
    }
    if (argc == 4 && std::strcmp(argv[1], "copy") == 0) {
        return orvane::FileOps().CopyFileBlocks(argv[2], argv[3], 1024, 1) == 0 ? 0 : 1;
    }
    std::fprintf(stderr, "usage: orvane_filetool digest FILE | copy SOURCE TARGET\n");
    return 2;
}
