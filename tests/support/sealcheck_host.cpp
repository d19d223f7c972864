// orvane_sealcheck_host FILE...: checks sealed logs with the controller's
// public checker (OrvaneVerifySealedLog), as a host program would, and
// prints one line per file. Exit status 0 only when every file verifies.
// Built on every platform, so that the cross-platform checks can verify a
// log with the other platform's controller too.
#include <cstdio>

#include "orvane_sealcheck.h"

int main(int argc, char** argv) {
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        OrvaneSealSummary summary = {};
        const int result = OrvaneVerifySealedLog(argv[i], nullptr, nullptr, &summary);
        std::printf("%s: %lld blocks, %lld broken, %lld bytes unsealed: %s\n", argv[i],
                    static_cast<long long>(summary.blocks), static_cast<long long>(summary.broken),
                    static_cast<long long>(summary.tailBytes),
                    result == ORVANE_SEAL_VERIFIED ? "verified" : "NOT VERIFIED");
        failed += result != ORVANE_SEAL_VERIFIED;
    }
    return failed == 0 && argc > 1 ? 0 : 1;
}
