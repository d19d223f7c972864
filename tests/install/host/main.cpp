// A host of the installed component: starts on an installation folder, sends
// a ZIP file, queries its acknowledgement, finalises, and checks the seal.
//
//   orvane_host INSTALL ZIP      (the installation points at a receptor)
#include <cstdio>
#include <string>

#include "orvane_sealcheck.h"
#include "transaction.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        return 2;
    }
    orvaneClient::Transaction t;
    t.InitialClass(argv[1], "20999999991", "DEMOUSR1", "demo-clave-1", "000000000001");
    static char answer[131072];
    int sent = t.SendFile("T-HOST", argv[2], answer);
    std::printf("send %d %.60s\n", sent, answer);
    int queried = t.ReceiveFile("T-HOST", answer);
    std::printf("query %d %s\n", queried, answer);
    t.FinalizeClass();
    const std::string visor = std::string(argv[1]) + "/visor_sucesos.log";
    int sealed = OrvaneVerifySealedLog(visor.c_str(), nullptr, nullptr, nullptr);
    std::printf("seal %d\n", sealed);
    return sent == 0 && queried == 0 && sealed == ORVANE_SEAL_VERIFIED ? 0 : 1;
}
