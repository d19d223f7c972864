// The services of the tests for a Windows program under Wine: the processes
// that tests/wine/with_services.py started before the program, as it names
// them in the environment:
//
//   ORVANE_TEST_SCRIPTED   "PORT FOLDER"
//   ORVANE_TEST_RECEPTOR   "PORT FOLDER"
//   ORVANE_TEST_PROXY      "PORT USER PASSWORD"
//   ORVANE_TEST_TLS        "PORT WRONG-NAME-PORT FOLDER"
//
// Folders are Windows paths (Wine's drive Z:).
#include <winsock2.h>
#include <ws2tcpip.h>
// After winsock2.h, which must come before windows.h.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <sstream>

#include "services.h"
#include "testsupport.h"

namespace orvane_test {

// Nothing is started under Wine; the type exists for the members.
class ChildProcess {};

namespace {

// The words of an environment variable the runner set; a failure when it
// is missing (the program was not started through the runner).
std::vector<std::string> RunnerService(const char* variable, size_t words) {
    const char* value = std::getenv(variable);
    std::vector<std::string> parts;
    if (value == nullptr) {
        ADD_FAILURE() << variable << " is not set: run the program through "
                      << "tests/wine/with_services.py";
        return std::vector<std::string>(words);
    }
    std::istringstream text(value);
    std::string word;
    while (parts.size() + 1 < words && text >> word) {
        parts.push_back(word);
    }
    // The last word is the rest of the line: a folder may hold spaces.
    std::getline(text >> std::ws, word);
    parts.push_back(word);
    return parts;
}

int Port(const std::string& text) {
    return std::atoi(text.c_str());
}

// Winsock, started once for the program.
bool WinsockReady() {
    static const bool ready = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ready;
}

sockaddr_in Loopback(int port) {
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<u_short>(port));
    return address;
}

}  // namespace

int FreePort() {
    if (!WinsockReady()) {
        return 0;
    }
    SOCKET fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = Loopback(0);
    int length = sizeof(address);
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    closesocket(fd);
    return port;
}

bool Accepts(int port) {
    if (!WinsockReady()) {
        return false;
    }
    SOCKET fd = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = Loopback(port);
    const bool accepted = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    closesocket(fd);
    return accepted;
}

ReceptorService::ReceptorService(const std::string&, const std::string& fault,
                                 const std::vector<std::string>& extra) {
    EXPECT_TRUE(fault.empty() && extra.empty()) << "the runner's receptor takes no options";
    const std::vector<std::string> service = RunnerService("ORVANE_TEST_RECEPTOR", 2);
    port_ = Port(service[0]);
    folder_ = service[1];
}

ReceptorService::~ReceptorService() = default;

ScriptedService::ScriptedService(const std::string&) {
    const std::vector<std::string> service = RunnerService("ORVANE_TEST_SCRIPTED", 2);
    port_ = Port(service[0]);
    folder_ = service[1];
    for (const std::string& name : FolderNames(folder_)) {
        RemoveTree(folder_ + kSeparator + name);
    }
}

ScriptedService::~ScriptedService() = default;

AuthProxy::AuthProxy(const std::string&, const std::string& user, const std::string& password) {
    const std::vector<std::string> service = RunnerService("ORVANE_TEST_PROXY", 3);
    port_ = Port(service[0]);
    EXPECT_TRUE(user == service[1] && password == service[2])
        << "the runner's proxy knows " << service[1] << " and " << service[2];
}

AuthProxy::~AuthProxy() = default;

TlsReceptors::TlsReceptors(const std::string&) {
    const std::vector<std::string> service = RunnerService("ORVANE_TEST_TLS", 3);
    port_ = Port(service[0]);
    wrongNamePort_ = Port(service[1]);
    folder_ = service[2];
}

TlsReceptors::~TlsReceptors() = default;

}  // namespace orvane_test
