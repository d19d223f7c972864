// The processes the end-to-end and module tests talk to over loopback: the
// local receptor service, a scripted service that answers exactly what a
// test needs, and an authenticating proxy. Each listens on a port of the
// system's choosing and is stopped (SIGTERM) and reaped with its object.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace orvane_test {

// The demo user every receptor of the tests knows.
inline constexpr char kDemoRuc[] = "20999999991";
inline constexpr char kDemoUsuario[] = "DEMOUSR1";
inline constexpr char kDemoClave[] = "demo-clave-1";

// A child process. Its standard output can be read through `output()`; its
// standard error goes to `errorLog` (or stays with the test's).
class ChildProcess {
  public:
    explicit ChildProcess(std::vector<std::string> args, const std::string& errorLog = "");
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    FILE* output() const { return output_; }

  private:
    pid_t pid_ = -1;
    FILE* output_ = nullptr;
};

// A port on 127.0.0.1 that was free a moment ago.
int FreePort();
// True when something accepts connections on 127.0.0.1:port.
bool Accepts(int port);

// One orvane-receptor with the demo user, its data in `folder`/data and
// its request log in `folder`/receptor.log.
class ReceptorService {
  public:
    ReceptorService(const std::string& folder, const std::string& fault,
                    const std::vector<std::string>& extra = {});
    int port() const { return port_; }
    std::string url(const std::string& scheme = "http") const;

  private:
    static std::vector<std::string> Arguments(const std::string& folder, const std::string& fault,
                                              const std::vector<std::string>& extra);
    ChildProcess child_;
    int port_ = 0;
};

// tests/support/scripted_service.py: a POST to /MODE/NAME stores the
// request as `folder`/NAME.request (body) and NAME.headers, then answers
// `folder`/NAME.answer as MODE says (see the script).
class ScriptedService {
  public:
    explicit ScriptedService(const std::string& folder);
    int port() const { return port_; }
    std::string url(const std::string& mode, const std::string& name) const;

  private:
    ChildProcess child_;
    int port_ = 0;
};

// A tinyproxy that asks for basic authentication.
class AuthProxy {
  public:
    AuthProxy(const std::string& folder, const std::string& user, const std::string& password);
    int port() const { return port_; }

  private:
    std::string Configure(const std::string& folder, const std::string& user,
                          const std::string& password);
    int port_;
    ChildProcess child_;
};

}  // namespace orvane_test
