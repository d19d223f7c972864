// POSIX side of the receptor's platform seam.
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <malloc.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include "platform.h"

namespace receptor {
namespace platform {

// Shared by the object and the watcher thread; it lives on the heap so its address stays fixed
// while the thread uses it.
struct StopWatcher::State {
    sigset_t signals;
    std::atomic<bool> finishing{false};
    std::thread thread;
};

StopWatcher::StopWatcher(std::function<void(const char* name)> onStop) : state_(new State) {
    // A peer that goes away mid-answer must cost a failed write, not the
    // process (TLS writes do not pass MSG_NOSIGNAL).
    signal(SIGPIPE, SIG_IGN);
    sigemptyset(&state_->signals);
    sigaddset(&state_->signals, SIGINT);
    sigaddset(&state_->signals, SIGTERM);
    // Threads inherit the mask: only the watcher ever receives a stop request.
    pthread_sigmask(SIG_BLOCK, &state_->signals, nullptr);
    // The thread captures this raw pointer and its own copy of onStop, and the destructor joins
    // the thread before state_ is freed.
    State* state = state_.get();
    state_->thread = std::thread([state, onStop] {
        int received = 0;
        // sigwait takes one blocked signal off the queue. If finishing is already set, the SIGTERM
        // came from the destructor and onStop is not called. The thread ends after one signal, so
        // onStop runs at most once.
        if (sigwait(&state->signals, &received) != 0 || state->finishing) {
            return;
        }
        onStop(received == SIGINT ? "SIGINT" : "SIGTERM");
    });
}

StopWatcher::~StopWatcher() {
    // Set before the signal is sent, so the woken thread sees it.
    state_->finishing = true;
    // Wakes the watcher if no stop request came; harmless if it already left.
    pthread_kill(state_->thread.native_handle(), SIGTERM);
    state_->thread.join();
}

namespace {

// Also marks the descriptor close-on-exec, so a child process started later inherits none of these
// descriptors.
void SetNonBlocking(int fd) {
    int flags = fcntl(fd, F_GETFL, 0);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    fcntl(fd, F_SETFD, FD_CLOEXEC);
}

}  // namespace

SocketHandle Listen(int port, int* boundPort, std::string* error) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        *error = "cannot create a socket";
        return kNoSocket;
    }
    // SO_REUSEADDR only: a port still held by another service must be a
    // start failure (SO_REUSEPORT would share it).
    int on = 1;
    // Lets the port be bound again right away while connections from an earlier run still linger.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port));
    socklen_t length = sizeof address;
    // getsockname reads the address back, so a requested port 0 yields the port actually bound.
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(fd, SOMAXCONN) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        close(fd);
        *error = "cannot listen on 127.0.0.1 port " + std::to_string(port);
        return kNoSocket;
    }
    // Non-blocking, so Accept returns kNoSocket instead of waiting when no connection is queued.
    SetNonBlocking(fd);
    *boundPort = ntohs(address.sin_port);
    return fd;
}

SocketHandle Accept(SocketHandle listener, std::string* peerAddress, int* peerPort,
                    int* localPort) {
    sockaddr_in peer{};
    socklen_t length = sizeof peer;
    // Every accept failure, not only an empty queue, ends as kNoSocket.
    int fd = accept(listener, reinterpret_cast<sockaddr*>(&peer), &length);
    if (fd < 0) {
        return kNoSocket;
    }
    SetNonBlocking(fd);
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    char text[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
    *peerAddress = text;
    *peerPort = ntohs(peer.sin_port);
    sockaddr_in local{};
    length = sizeof local;
    getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length);
    *localPort = ntohs(local.sin_port);
    return fd;
}

long Receive(SocketHandle socket, char* data, size_t size) {
    for (;;) {
        ssize_t got = recv(socket, data, size, 0);
        if (got >= 0) {
            return static_cast<long>(got);
        }
        // A call cut short by a signal is retried.
        if (errno == EINTR) {
            continue;
        }
        return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kBroken;
    }
}

long Send(SocketHandle socket, const char* data, size_t size) {
    for (;;) {
        ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
        if (sent >= 0) {
            return static_cast<long>(sent);
        }
        if (errno == EINTR) {
            continue;
        }
        return errno == EAGAIN || errno == EWOULDBLOCK ? kWouldBlock : kBroken;
    }
}

void CloseSocket(SocketHandle socket) {
    if (socket != kNoSocket) {
        close(socket);
    }
}

void EndReading(SocketHandle socket) {
    shutdown(socket, SHUT_RD);
}

void WaitForSockets(std::vector<SocketWait>* waits, int timeoutMs) {
    std::vector<pollfd> polls(waits->size());
    for (size_t i = 0; i < waits->size(); ++i) {
        const SocketWait& wait = (*waits)[i];
        polls[i].fd = wait.socket;
        polls[i].events = static_cast<short>((wait.read ? POLLIN : 0) | (wait.write ? POLLOUT : 0));
    }
    // poll reports hang-up and error even when neither read nor write was asked for, so such a
    // socket counts as ready. On a timeout or a poll failure, count is not positive and every
    // entry is marked not ready.
    int count = poll(polls.data(), polls.size(), timeoutMs);
    for (size_t i = 0; i < waits->size(); ++i) {
        (*waits)[i].ready = count > 0 && polls[i].revents != 0;
    }
}

Waker::Waker() {
    int fds[2];
    if (pipe(fds) == 0) {
        read_ = fds[0];
        write_ = fds[1];
        // Both ends are non-blocking: Drain must not wait once the pipe is empty, and Wake must
        // not block on a full pipe.
        SetNonBlocking(read_);
        SetNonBlocking(write_);
    }
}

Waker::~Waker() {
    CloseSocket(read_);
    CloseSocket(write_);
}

void Waker::Wake() {
    char byte = 1;
    ssize_t ignored = write(write_, &byte, 1);  // a full pipe wakes as well
    (void)ignored;
}

void Waker::Drain() {
    char bytes[256];
    // Stops at the first read that returns 0 or fails, which for an empty non-blocking pipe is
    // EAGAIN.
    while (read(read_, bytes, sizeof bytes) > 0) {
    }
}

void RaiseOpenFileLimit() {
    rlimit limit{};
    // Raises the soft limit to the hard limit, which an unprivileged process cannot go past.
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
}

void ReturnLargeBlocksToSystem() {
    // A fixed threshold: glibc would otherwise raise it after each large free
    // and keep the next large blocks in its heaps.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // Free memory at the top of the heap beyond 1 MiB is handed back to the system.
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024);
}

void ReleaseFreeMemory() {
    // A pad of 0 keeps no spare memory beyond what is in use.
    malloc_trim(0);
}

std::string UtcTimestamp() {
    time_t now = time(nullptr);
    struct tm parts {};
    gmtime_r(&now, &parts);
    char text[32];
    // The formatted text is 20 characters, which fits the 32-byte buffer with room to spare.
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace platform
}  // namespace receptor
