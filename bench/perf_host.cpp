// orvane_perf: the programs that bench/perf.py times against each other.
//
//   orvane_perf send INSTALL ZIP COUNT          COUNT SendFile calls in one process
//   orvane_perf curl URL BODY HEADERS COUNT     COUNT libcurl POSTs of a captured request,
//                                               a new connection for each
//   orvane_perf zipcheck LIBDIR ZIP COUNT       COUNT ZIP checks of qemo_common alone;
//                                               prints the checks' own wall and CPU
//                                               seconds (without the process around them)
//   orvane_perf seal INSTALL                    InitialClass, then FinalizeClass (the seal)
//   orvane_perf verify FILE                     the check of a sealed log
//
// The credentials are those of the local receptor's demo user. Exit status
// 0 when every call answered 0 (a send, a check) or 200 (a POST).
#include <curl/curl.h>
#include <dlfcn.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "orvane_api.h"
#include "orvane_sealcheck.h"
#include "transaction.h"
#include "wsrecords.h"

namespace {

const char kRuc[] = "20999999991";
const char kUsuario[] = "DEMOUSR1";
const char kPassword[] = "demo-clave-1";
const char kCodigo[] = "000000000001";

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

int Send(const char* install, const char* zip, int count) {
    OrvaneSetModuleFolder(install);
    orvaneClient::Transaction t;
    t.InitialClass(install, kRuc, kUsuario, kPassword, kCodigo);
    std::vector<char> answer(131072);
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        answer[0] = '\0';
        int r = t.SendFile("T-BENCH", zip, answer.data());
        if (r != 0) {
            std::fprintf(stderr, "send %d: %d %.200s\n", i, r, answer.data());
            ++failures;
        }
    }
    t.FinalizeClass();
    return failures == 0 ? 0 : 1;
}

size_t Discard(char*, size_t size, size_t count, void*) {
    return size * count;
}

int Curl(const char* url, const char* bodyFile, const char* headersFile, int count) {
    const std::string body = ReadAll(bodyFile);
    curl_slist* headers = nullptr;
    std::istringstream lines(ReadAll(headersFile));
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            headers = curl_slist_append(headers, line.c_str());
        }
    }
    int failures = 0;
    for (int i = 0; i < count; ++i) {
        // A new handle each time: a new connection, as a send makes.
        CURL* curl = curl_easy_init();
        curl_easy_setopt(curl, CURLOPT_URL, url);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Discard);
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
        long status = 0;
        if (curl_easy_perform(curl) != CURLE_OK ||
            curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK || status != 200) {
            ++failures;
        }
        curl_easy_cleanup(curl);
    }
    curl_slist_free_all(headers);
    return failures == 0 ? 0 : 1;
}

double CpuSeconds() {
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

int ZipCheck(const char* libFolder, const char* zip, int count) {
    void* module = dlopen((std::string(libFolder) + "/libqemo_common.so").c_str(), RTLD_NOW);
    auto check = module == nullptr
                     ? nullptr
                     : reinterpret_cast<XValidateZip_t>(dlsym(module, "XValidateZip"));
    if (check == nullptr) {
        std::fprintf(stderr, "orvane_perf: no qemo_common in %s\n", libFolder);
        return 1;
    }
    int failures = 0;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuSeconds();
    for (int i = 0; i < count; ++i) {
        failures += check(zip) != ORVANE_ZIP_VALID;
    }
    std::printf("%.6f %.6f\n",
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                CpuSeconds() - cpuStart);
    dlclose(module);
    return failures == 0 ? 0 : 1;
}

int Seal(const char* install) {
    OrvaneSetModuleFolder(install);
    orvaneClient::Transaction t;
    t.InitialClass(install, kRuc, kUsuario, kPassword, kCodigo);
    t.FinalizeClass();
    return 0;
}

int Verify(const char* path) {
    return OrvaneVerifySealedLog(path, nullptr, nullptr, nullptr) == ORVANE_SEAL_VERIFIED ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "send" && argc == 5) {
        return Send(argv[2], argv[3], std::atoi(argv[4]));
    }
    if (command == "curl" && argc == 6) {
        return Curl(argv[2], argv[3], argv[4], std::atoi(argv[5]));
    }
    if (command == "zipcheck" && argc == 5) {
        return ZipCheck(argv[2], argv[3], std::atoi(argv[4]));
    }
    if (command == "seal" && argc == 3) {
        return Seal(argv[2]);
    }
    if (command == "verify" && argc == 3) {
        return Verify(argv[2]);
    }
    std::fprintf(stderr, "usage: see the opening comment of bench/perf_host.cpp\n");
    return 2;
}
