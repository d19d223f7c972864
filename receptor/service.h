// The receptor's HTTP side: one endpoint on 127.0.0.1 that serves the WSDL
// (GET with "?wsdl") and takes SOAP requests (POST), with the fault
// injection of faultplan.h and one line per request on standard error. The
// HTTP library answers; httpdriver.h drives it over the connections.
#ifndef ORVANE_RECEPTOR_SERVICE_H
#define ORVANE_RECEPTOR_SERVICE_H

#include <memory>
#include <optional>
#include <string>

#include "faultplan.h"
#include "httpdriver.h"
#include "receptor.h"
#include "users.h"

namespace receptor {

inline constexpr const char kEndpointPath[] = "/ol-ad-tobrisa-ws/ReceptorService.htm";
inline constexpr const char kFaultHeader[] = "X-Orvane-Fault";

struct ServiceSettings {
    int port = 18080;
    std::string certificate;  // both set: HTTPS
    std::string key;
    DriverSettings connections;     // timeouts, limits, workers
    FaultPlan runFault;             // for every SOAP request without X-Orvane-Fault
    bool allowFaultHeader = false;  // otherwise X-Orvane-Fault is refused with 403
};

// Serves on the calling thread until Stop. Requests are answered on the
// driver's workers; Users is shared by them read-only, Receptor guards itself.
class Service {
  public:
    Service(ServiceSettings settings, const Users& users, Receptor& receptor, std::string wsdl);
    ~Service();
    Service(const Service&) = delete;
    Service& operator=(const Service&) = delete;

    // Binds 127.0.0.1 and the port (0: one the system picks). Returns the
    // port, or -1 with the reason in error.
    int Bind(std::string* error);

    // Answers requests until Stop. False when serving failed.
    bool Run();

    // From any thread: ends Run. Requests being answered are finished;
    // requests still arriving or held for an injected delay are dropped.
    void Stop();

  private:
    void Configure();
    void AnswerPost(const httplib::Request& req, httplib::Response& res,
                    const httplib::ContentReader& reader);
    // The fault plan of a request from its X-Orvane-Fault header (when there
    // is one) and the run's plan. 0, or the HTTP status that refuses the
    // request (403: header not allowed; 400: a bad plan) with a reason.
    int ChoosePlan(const std::optional<std::string>& header, FaultPlan* plan,
                   std::string* reason) const;

    ServiceSettings settings_;
    const Users& users_;
    Receptor& receptor_;
    std::string wsdl_;
    std::string servedWsdl_;
    DrivenServer server_;
    TlsContext tls_;
    std::unique_ptr<HttpDriver> driver_;
};

}  // namespace receptor

#endif  // ORVANE_RECEPTOR_SERVICE_H
