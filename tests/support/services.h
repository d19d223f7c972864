// The processes the end-to-end and module tests talk to over loopback: the
// local receptor service, a scripted service that answers exactly what a
// test needs, an authenticating proxy, and receptors serving HTTPS with the
// certificates of a private authority. Each listens on a port of the
// system's choosing.
//
// On Linux (services.cpp) each object starts its process and stops it
// (SIGTERM) and reaps it when it goes. A Windows test program running under
// Wine cannot start and stop Linux programs: there (services_windows.cpp)
// tests/wine/with_services.py starts one of each before the program, names
// them in the environment, and stops them after it; each object attaches to
// the runner's process. A ScriptedService first empties the runner's
// service folder, so that no test sees another's files.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace orvane_test {

// The demo user every receptor of the tests knows.
inline constexpr char kDemoRuc[] = "20999999991";
inline constexpr char kDemoUsuario[] = "DEMOUSR1";
inline constexpr char kDemoClave[] = "demo-clave-1";

inline constexpr char kReceptorPath[] = "/ol-ad-tobrisa-ws/ReceptorService.htm";

// A started service process (Linux).
class ChildProcess;

// A port on 127.0.0.1 that was free a moment ago.
int FreePort();
// True when something accepts connections on 127.0.0.1:port.
bool Accepts(int port);

// One orvane-receptor with the demo user, its data in `folder()`/data and
// its request log in `folder()`/receptor.log (`folder` on Linux; under Wine
// the runner's receptor, which takes no `fault` nor `extra` options).
class ReceptorService {
  public:
    ReceptorService(const std::string& folder, const std::string& fault,
                    const std::vector<std::string>& extra = {});
    ~ReceptorService();
    ReceptorService(const ReceptorService&) = delete;
    ReceptorService& operator=(const ReceptorService&) = delete;

    int port() const { return port_; }
    const std::string& folder() const { return folder_; }
    std::string url(const std::string& scheme = "http",
                    const std::string& host = "127.0.0.1") const {
        return scheme + "://" + host + ":" + std::to_string(port_) + kReceptorPath;
    }

  private:
    std::unique_ptr<ChildProcess> child_;
    std::string folder_;
    int port_ = 0;
};

// tests/support/scripted_service.py: a POST to /MODE/NAME stores the
// request as `folder()`/NAME.request (body) and NAME.headers, then answers
// `folder()`/NAME.answer as MODE says (see the script).
class ScriptedService {
  public:
    explicit ScriptedService(const std::string& folder);
    ~ScriptedService();
    ScriptedService(const ScriptedService&) = delete;
    ScriptedService& operator=(const ScriptedService&) = delete;

    int port() const { return port_; }
    const std::string& folder() const { return folder_; }
    std::string url(const std::string& mode, const std::string& name) const {
        return "http://127.0.0.1:" + std::to_string(port_) + "/" + mode + "/" + name;
    }

  private:
    std::unique_ptr<ChildProcess> child_;
    std::string folder_;
    int port_ = 0;
};

// A tinyproxy that asks for basic authentication with `user` and
// `password` (under Wine the runner's, which knows "puser" and "ppass").
class AuthProxy {
  public:
    AuthProxy(const std::string& folder, const std::string& user, const std::string& password);
    ~AuthProxy();
    AuthProxy(const AuthProxy&) = delete;
    AuthProxy& operator=(const AuthProxy&) = delete;

    int port() const { return port_; }

  private:
    std::unique_ptr<ChildProcess> child_;
    int port_ = 0;
};

// A private certificate authority (tests/support/tls_material.py) and two
// receptors serving HTTPS with certificates it issued: one for "localhost"
// and 127.0.0.1, one for a name that is not this host's. `folder()` holds
// the authority's certificate (ca.pem) and an unrelated one (other-ca.pem).
class TlsReceptors {
  public:
    explicit TlsReceptors(const std::string& folder);
    ~TlsReceptors();
    TlsReceptors(const TlsReceptors&) = delete;
    TlsReceptors& operator=(const TlsReceptors&) = delete;

    const std::string& folder() const { return folder_; }
    // The receptor whose certificate names `host` ("localhost" or 127.0.0.1).
    std::string url(const std::string& host = "localhost") const {
        return "https://" + host + ":" + std::to_string(port_) + kReceptorPath;
    }
    // The receptor whose certificate names another host.
    std::string wrongNameUrl() const {
        return "https://localhost:" + std::to_string(wrongNamePort_) + kReceptorPath;
    }

  private:
    std::unique_ptr<ReceptorService> receptor_;
    std::unique_ptr<ReceptorService> wrongName_;
    std::string folder_;
    int port_ = 0;
    int wrongNamePort_ = 0;
};

}  // namespace orvane_test
