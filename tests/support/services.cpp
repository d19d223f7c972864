/*
 * Starts each test service as a child process on Linux and keeps it running for the life of the
 * object that holds it. ChildProcess spawns a program with its standard output on a pipe, and on
 * destruction sends SIGTERM, waits for the child and closes the pipe. The receptor and the
 * scripted service each print their port as their first line of output, which ReadPort reads in
 * the constructor's initializer list, so child_ has to be declared before port_. The proxy instead
 * gets a port chosen here by FreePort and is then polled with Accepts until it listens.
 * TlsReceptors first runs a script that writes certificates and keys, then starts two receptors
 * that use them.
 */
#include "services.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testsupport.h"

// Declared here so that posix_spawn can pass the test's own environment to the child.
extern char** environ;

namespace orvane_test {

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

namespace {

// Reads the port a service prints as its first line.
int ReadPort(const ChildProcess& child, const std::string& what) {
    // Zero is returned, and a test failure recorded instead of an abort, when there is no pipe or
    // the first token is not a number; fscanf blocks until the child writes or closes its output.
    int port = 0;
    if (child.output() == nullptr || fscanf(child.output(), "%d", &port) != 1) {
        ADD_FAILURE() << what << " printed no port";
    }
    return port;
}

sockaddr_in Loopback(int port) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    return address;
}

}  // namespace

ChildProcess::ChildProcess(std::vector<std::string> args, const std::string& errorLog) {
    int out[2];
    if (pipe(out) != 0) {
        ADD_FAILURE() << "pipe";
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, the pipe's write end becomes standard output, and the read end is closed so
    // the child does not hold its own pipe open.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    if (!errorLog.empty()) {
        // Standard error is opened fresh on the log file and truncated, so each start begins an
        // empty log; with no name, the child inherits the test's standard error.
        posix_spawn_file_actions_addopen(&actions, 2, errorLog.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    std::vector<char*> argv;
    // posix_spawn wants mutable char pointers ending in nullptr; args is a by-value copy, so its
    // strings outlive the call.
    for (std::string& arg : args) argv.push_back(&arg[0]);
    argv.push_back(nullptr);
    // posix_spawn does no PATH search, so args[0] must be a full path to the program.
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        ADD_FAILURE() << "cannot start " << args[0];
    }
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end so that reads on output_ see end of file once the child
    // exits. If the spawn failed, this also gives end of file at once, and ReadPort reports no
    // port.
    close(out[1]);
    output_ = fdopen(out[0], "r");
}

ChildProcess::~ChildProcess() {
    // pid_ stays -1 when the pipe or the spawn failed, so only a started child is signalled and
    // reaped.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    if (output_ != nullptr) {
        fclose(output_);
    }
}

// Binding port 0 lets the system choose a port, and getsockname reads the choice back; the result
// is 0 when bind or the lookup fails.
int FreePort() {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof(address);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    close(fd);
    return port;
}

// A single connect with no timeout of its own. The connection is closed at once, so the service
// sees a connection that sends nothing.
bool Accepts(int port) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address = Loopback(port);
    bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(fd);
    return accepted;
}

namespace {

// Writes a users file holding one line, kDemoRuc, kDemoUsuario and kDemoClave joined by colons,
// then builds the command line. "--port 0" lets the receptor choose its port, and the fault and
// extra options come last.
std::vector<std::string> ReceptorArguments(const std::string& folder, const std::string& fault,
                                           const std::vector<std::string>& extra) {
    MakeFolders(folder);
    WriteBytes(folder + "/users.txt",
               std::string(kDemoRuc) + ":" + kDemoUsuario + ":" + kDemoClave + "\n");
    std::vector<std::string> args = {std::string(ORVANE_BIN_DIR) + "/orvane-receptor",
                                     "--port",
                                     "0",
                                     "--users",
                                     folder + "/users.txt",
                                     "--data",
                                     folder + "/data"};
    if (!fault.empty()) {
        args.push_back("--fault");
        args.push_back(fault);
    }
    args.insert(args.end(), extra.begin(), extra.end());
    return args;
}

std::string TinyproxyConfiguration(const std::string& folder, int port, const std::string& user,
                                   const std::string& password) {
    std::string config = folder + "/tinyproxy.conf";
    WriteBytes(config, "Port " + std::to_string(port) +
                           "\nListen 127.0.0.1\nTimeout 30\nAllow 127.0.0.1\nBasicAuth " + user +
                           " " + password + "\nLogLevel Connect\nLogFile \"" + folder +
                           "/tinyproxy.log\"\nMaxClients 8\n");
    return config;
}

}  // namespace

ReceptorService::ReceptorService(const std::string& folder, const std::string& fault,
                                 const std::vector<std::string>& extra)
    : child_(std::make_unique<ChildProcess>(ReceptorArguments(folder, fault, extra),
                                            folder + "/receptor.log")),
      folder_(folder),
      port_(ReadPort(*child_, "the receptor")) {}

ReceptorService::~ReceptorService() = default;

ScriptedService::ScriptedService(const std::string& folder)
    : child_(std::make_unique<ChildProcess>(
          std::vector<std::string>{
              "/usr/bin/python3",
              std::string(ORVANE_SOURCE_DIR) + "/tests/support/scripted_service.py", folder},
          folder + "/scripted.log")),
      folder_(folder),
      port_(ReadPort(*child_, "the scripted service")) {}

ScriptedService::~ScriptedService() = default;

AuthProxy::AuthProxy(const std::string& folder, const std::string& user,
                     const std::string& password)
    : port_(FreePort()) {
    child_ = std::make_unique<ChildProcess>(std::vector<std::string>{
        "/usr/bin/tinyproxy", "-d", "-c", TinyproxyConfiguration(folder, port_, user, password)});
    // Ready once it accepts connections (bounded wait).
    for (int i = 0; i < 100 && !Accepts(port_); ++i) {
        usleep(50000);
    }
}

AuthProxy::~AuthProxy() = default;

TlsReceptors::TlsReceptors(const std::string& folder) : folder_(folder) {
    // The script has to write the certificates and keys before either receptor starts, because
    // both are given their paths on the command line.
    RunCommand("/usr/bin/python3 '" + std::string(ORVANE_SOURCE_DIR) +
               "/tests/support/tls_material.py' '" + folder + "'");
    // Each receptor gets its own subfolder, so their data and request logs stay apart.
    receptor_ = std::make_unique<ReceptorService>(
        folder + "/localhost", "",
        std::vector<std::string>{"--cert", folder + "/localhost.pem", "--key",
                                 folder + "/localhost.key"});
    wrongName_ = std::make_unique<ReceptorService>(
        folder + "/wrongname", "",
        std::vector<std::string>{"--cert", folder + "/wrongname.pem", "--key",
                                 folder + "/wrongname.key"});
    port_ = receptor_->port();
    wrongNamePort_ = wrongName_->port();
}

TlsReceptors::~TlsReceptors() = default;

}  // namespace orvane_test
