// POSIX side of the receptor's platform seam.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform.h"

namespace receptor {
namespace platform {

struct StopWatcher::State {
    sigset_t signals;
    std::atomic<bool> finishing{false};
    std::thread thread;
};

StopWatcher::StopWatcher(std::function<void(const char* name)> onStop) : state_(new State) {
    // A peer that goes away mid-answer must cost a failed write, not the process.
    signal(SIGPIPE, SIG_IGN);
    sigemptyset(&state_->signals);
    sigaddset(&state_->signals, SIGINT);
    sigaddset(&state_->signals, SIGTERM);
    // Threads inherit the mask: only the watcher ever receives a stop request.
    pthread_sigmask(SIG_BLOCK, &state_->signals, nullptr);
    State* state = state_.get();
    state_->thread = std::thread([state, onStop] {
        int received = 0;
        if (sigwait(&state->signals, &received) != 0 || state->finishing) {
            return;
        }
        onStop(received == SIGINT ? "SIGINT" : "SIGTERM");
    });
}

StopWatcher::~StopWatcher() {
    state_->finishing = true;
    // Wakes the watcher if no stop request came; harmless if it already left.
    pthread_kill(state_->thread.native_handle(), SIGTERM);
    state_->thread.join();
}

namespace {

bool SameEndpoint(const sockaddr_storage& address, const std::string& host, int port) {
    char text[INET6_ADDRSTRLEN] = {0};
    int actualPort = -1;
    if (address.ss_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
        inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
        actualPort = ntohs(v4->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
        inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
        actualPort = ntohs(v6->sin6_port);
    } else {
        return false;
    }
    return actualPort == port && (host.empty() || host == text);
}

// Calls action with every connected socket of this process whose local port
// is localPort and whose peer is remoteAddr:remotePort (any peer when
// remoteAddr is empty) until action returns false.
template <typename Action>
void ForConnections(int localPort, const std::string& remoteAddr, int remotePort, Action action) {
    long limit = sysconf(_SC_OPEN_MAX);
    if (limit <= 0) {
        limit = 1024;
    }
    limit = std::min(limit, 65536L);
    for (int fd = 0; fd < limit; ++fd) {
        sockaddr_storage local{};
        socklen_t size = sizeof local;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0 ||
            !SameEndpoint(local, "", localPort)) {
            continue;
        }
        sockaddr_storage peer{};
        size = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0 ||
            (!remoteAddr.empty() && !SameEndpoint(peer, remoteAddr, remotePort))) {
            continue;
        }
        if (!action(fd)) {
            return;
        }
    }
}

}  // namespace

bool DropConnection(int localPort, const std::string& remoteAddr, int remotePort) {
    if (remoteAddr.empty()) {
        return false;
    }
    bool dropped = false;
    ForConnections(localPort, remoteAddr, remotePort, [&dropped](int fd) {
        dropped = shutdown(fd, SHUT_RDWR) == 0;
        return false;
    });
    return dropped;
}

void EndIdleConnections(int localPort) {
    ForConnections(localPort, "", 0, [](int fd) {
        shutdown(fd, SHUT_RD);
        return true;
    });
}

std::string UtcTimestamp() {
    time_t now = time(nullptr);
    struct tm parts {};
    gmtime_r(&now, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace platform
}  // namespace receptor
