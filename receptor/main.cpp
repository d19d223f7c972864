// orvane-receptor: a local receptor SOAP service. See HelpText in options.cpp.
#include <cstdio>
#include <string>

#include "options.h"
#include "platform.h"
#include "receptor.h"
#include "service.h"
#include "users.h"

namespace receptor {
// The contract, config/ReceptorService.wsdl, built into the program.
extern const char kServiceWsdl[];
extern const size_t kServiceWsdlSize;
}  // namespace receptor

int main(int argc, char** argv) {
    using namespace receptor;
    Options options;
    std::string error;
    // A command line that ParseOptions rejects exits with status 2; start-up failures further down
    // exit with 1.
    if (!ParseOptions(argc, argv, &options, &error)) {
        std::fprintf(stderr, "orvane-receptor: %s (see --help)\n", error.c_str());
        return 2;
    }
    // ParseOptions skips the --users requirement when help is set, so --help alone succeeds.
    if (options.help) {
        std::fputs(HelpText(), stdout);
        return 0;
    }
    // Set before any request memory is allocated, so these thresholds cover every large block of
    // the run.
    platform::ReturnLargeBlocksToSystem();
    platform::RaiseOpenFileLimit();
    Users users;
    Receptor receptor(options.data, options.maxDocument);
    // Short-circuit order: a users file that fails to load stops start-up before Prepare runs, and
    // either call leaves its reason in error.
    if (!users.Load(options.users, &error) || !receptor.Prepare(&error)) {
        std::fprintf(stderr, "orvane-receptor: %s\n", error.c_str());
        return 1;
    }

    ServiceSettings settings;
    settings.port = options.port;
    settings.certificate = options.certificate;
    settings.key = options.key;
    settings.connections.maxRequest = options.maxRequest;
    settings.connections.headerTimeoutMs = options.headerTimeoutMs;
    settings.connections.bodyTimeoutMs = options.bodyTimeoutMs;
    settings.connections.idleTimeoutMs = options.idleTimeoutMs;
    settings.connections.maxConnections = options.maxConnections;
    settings.connections.workers = options.workers;
    settings.runFault = options.fault;
    settings.allowFaultHeader = options.allowFaultHeader;
    // Built with an explicit length, so the whole embedded WSDL is copied, not just the text up to
    // a first NUL.
    Service service(settings, users, receptor, std::string(kServiceWsdl, kServiceWsdlSize));

    // Before the server's threads exist, so that only the watcher sees SIGINT
    // and SIGTERM.
    platform::StopWatcher watcher([&service](const char* name) {
        std::fprintf(stderr, "orvane-receptor: %s received, stopping\n", name);
        service.Stop();
    });

    // Bind turns a requested port 0 into the port the system chose; a negative result means
    // failure.
    int port = service.Bind(&error);
    if (port < 0) {
        std::fprintf(stderr, "orvane-receptor: %s\n", error.c_str());
        return 1;
    }
    // Standard output carries only this port line, flushed at once so that a process reading the
    // pipe gets it before Run blocks.
    std::printf("%d\n", port);
    std::fflush(stdout);
    std::fprintf(stderr,
                 "orvane-receptor: listening on %s://127.0.0.1:%d%s (%zu users, data in %s, "
                 "fault plan %s%s)\n",
                 options.certificate.empty() ? "http" : "https", port, kEndpointPath, users.Count(),
                 options.data.c_str(), options.fault.Describe().c_str(),
                 options.allowFaultHeader ? ", X-Orvane-Fault honoured" : "");
    // Run returns after Stop or a serving failure. The watcher is declared after the service, so
    // it is destroyed first and joins its thread.
    bool served = service.Run();
    std::fprintf(stderr, "orvane-receptor: %s\n", served ? "stopped" : "serving failed");
    return served ? 0 : 1;
}
