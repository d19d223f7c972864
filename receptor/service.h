// The receptor's HTTP side: one endpoint on 127.0.0.1 that serves the WSDL
// (GET with "?wsdl") and takes SOAP requests (POST), with the fault
// injection of faultplan.h and one line per request on standard error.
#ifndef ORVANE_RECEPTOR_SERVICE_H
#define ORVANE_RECEPTOR_SERVICE_H

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "faultplan.h"
#include "receptor.h"
#include "users.h"

namespace httplib {
class Server;
}

namespace receptor {

inline constexpr const char kEndpointPath[] = "/ol-ad-tobrisa-ws/ReceptorService.htm";
inline constexpr const char kFaultHeader[] = "X-Orvane-Fault";

struct ServiceSettings {
    int port = 18080;
    std::string certificate;  // both set: HTTPS
    std::string key;
    size_t maxRequest = 0;  // bytes of an HTTP body
    FaultPlan runFault;     // for every SOAP request without X-Orvane-Fault
};

// Serves on the calling thread until Stop. The HTTP library answers on a pool
// of threads; Users and Receptor are shared by them read-only.
class Service {
  public:
    Service(ServiceSettings settings, const Users& users, const Receptor& receptor,
            std::string wsdl);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Binds 127.0.0.1 and the port (0: one the system picks). Returns the
    // port, or -1 with the reason in error.
    int Bind(std::string* error);

    // Answers requests until Stop. False when serving failed.
    bool Run();

    // From any thread: cuts injected delays short and ends Run.
    void Stop();

  private:
    void Configure();
    void WaitDelay(int milliseconds);

    ServiceSettings settings_;
    const Users& users_;
    const Receptor& receptor_;
    std::string wsdl_;
    std::string servedWsdl_;
    std::unique_ptr<httplib::Server> server_;
    std::mutex mutex_;
    std::condition_variable stopped_;
    bool stopping_ = false;
    bool running_ = false;
    int port_ = 0;
};

}  // namespace receptor

#endif  // ORVANE_RECEPTOR_SERVICE_H
