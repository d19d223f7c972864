// orvane_send_driver: one or more sends of a ZIP file through the SOAP
// client module's entry point, as the controller makes them, for measuring
// the module alone (peak memory with /usr/bin/time -v, CPU against a curl
// POST of the same request).
//
//   orvane_send_driver --url URL --zip FILE [--mtom] [--count N]
//                      [--module FILE] [--check] [--check-only]
//
// --module names the module file (default: liborvane_ws_receptor.so beside
// this program's lib folder); --check runs the ZIP check of qemo_common
// (XValidateZip) before each send, as the controller does; --check-only
// runs only that check (the reference side of a comparison). Credentials
// are those of the local receptor's demo user. Prints one line per call and
// exits 0 when every call answered 0.
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "wsfields.h"
#include "wsrecords.h"

namespace {

struct Options {
    std::string url;
    std::string zip;
    std::string module;
    bool mtom = false;
    bool check = false;
    bool checkOnly = false;
    int count = 1;
};

std::string LibFolder(const char* argv0) {
    std::string self = argv0;
    size_t slash = self.find_last_of('/');
    return (slash == std::string::npos ? std::string(".") : self.substr(0, slash)) + "/../lib/";
}

bool Parse(int argc, char** argv, Options* options) {
    options->module = LibFolder(argv[0]) + "liborvane_ws_receptor.so";
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        const bool hasValue = i + 1 < argc;
        if (name == "--url" && hasValue) {
            options->url = argv[++i];
        } else if (name == "--zip" && hasValue) {
            options->zip = argv[++i];
        } else if (name == "--module" && hasValue) {
            options->module = argv[++i];
        } else if (name == "--count" && hasValue) {
            options->count = std::atoi(argv[++i]);
        } else if (name == "--mtom") {
            options->mtom = true;
        } else if (name == "--check") {
            options->check = true;
        } else if (name == "--check-only") {
            options->checkOnly = true;
        } else {
            return false;
        }
    }
    return !options->zip.empty() && (options->checkOnly || !options->url.empty()) &&
           options->count > 0;
}

void* Load(const std::string& file) {
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        std::fprintf(stderr, "cannot load %s: %s\n", file.c_str(), dlerror());
    }
    return handle;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!Parse(argc, argv, &options)) {
        std::fprintf(stderr,
                     "usage: %s --url URL --zip FILE [--mtom] [--count N] [--module FILE] "
                     "[--check] [--check-only]\n",
                     argv[0]);
        return 2;
    }
    XValidateZip_t validate = nullptr;
    if (options.check || options.checkOnly) {
        void* common = Load(LibFolder(argv[0]) + "libqemo_common.so");
        validate = common == nullptr
                       ? nullptr
                       : reinterpret_cast<XValidateZip_t>(dlsym(common, "XValidateZip"));
        if (validate == nullptr) {
            return 1;
        }
    }
    gSoapEnvio_t envio = nullptr;
    if (!options.checkOnly) {
        void* module = Load(options.module);
        envio = module == nullptr ? nullptr
                                  : reinterpret_cast<gSoapEnvio_t>(dlsym(module, "gSoapEnvio"));
        if (envio == nullptr) {
            return 1;
        }
    }
    InParameter in;
    std::memset(&in, 0, sizeof(in));
    orvane::PutField(in.ruc, "20999999991");
    orvane::PutField(in.usuario, "DEMOUSR1");
    orvane::PutField(in.password, "demo-clave-1");
    orvane::PutField(in.url, options.url);
    orvane::PutField(in.activeMtom, options.mtom ? "true" : "false");
    SendValParameter val;
    std::memset(&val, 0, sizeof(val));
    orvane::PutField(val.fileName, options.zip);
    auto out = std::make_unique<SendOutParameter>();
    int failures = 0;
    for (int n = 0; n < options.count; ++n) {
        orvane::PutField(val.numeroTransaccion, "B-" + std::to_string(n));
        const auto start = std::chrono::steady_clock::now();
        int r = validate != nullptr ? validate(options.zip.c_str()) : 0;
        if (r == 0 && envio != nullptr) {
            std::memset(out.get(), 0, sizeof(*out));
            r = envio(in, val, out.get());
        }
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        std::printf("%d %d %s %.1f ms\n", n, r, envio != nullptr ? out->errCode : "", ms);
        failures += r != 0;
    }
    return failures == 0 ? 0 : 1;
}
