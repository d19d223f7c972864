// A host process for the several-processes test: starts on an installation
// with the stand-in modules, runs COUNT queries named TAG-0, TAG-1, ...,
// waits HOLD milliseconds and finalises. Exit status 0 when every query was
// answered.
//
//   session_child INSTALL MODULES TAG COUNT HOLD
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "orvane_api.h"
#include "transaction.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        return 2;
    }
    OrvaneSetModuleFolder(argv[2]);
    orvaneClient::Transaction t;
    t.InitialClass(argv[1], "20100066603", "USUARIO1", "clave", "000000000001");
    int failures = 0;
    for (int i = 0; i < std::atoi(argv[4]); ++i) {
        char answer[512] = "  ";
        std::string query = std::string(argv[3]) + "-" + std::to_string(i);
        failures += t.ReceiveFile(query.c_str(), answer) != 0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(argv[5])));
    t.FinalizeClass();
    return failures == 0 ? 0 : 1;
}
