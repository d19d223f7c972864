// The receptor's one seam to the operating system. Everything that differs
// between platforms (signals, sockets, the memory allocator, the calendar
// time) sits behind these few calls; platform_posix.cpp implements them for
// Linux and the other POSIX systems.
#ifndef ORVANE_RECEPTOR_PLATFORM_H
#define ORVANE_RECEPTOR_PLATFORM_H

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace receptor {
namespace platform {

// Watches for the stop requests of the operating system (SIGINT and SIGTERM
// on POSIX) and calls onStop once, on a thread of its own, with the request's
// name. Construct it before any other thread starts, so that every later
// thread leaves the stop requests to it; it also keeps a peer that closes its
// end of a connection from ending the process. Not copyable.
class StopWatcher {
  public:
    explicit StopWatcher(std::function<void(const char* name)> onStop);
    ~StopWatcher();
    StopWatcher(const StopWatcher&) = delete;
    StopWatcher& operator=(const StopWatcher&) = delete;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Sockets, as the service's connection driver needs them. Every socket is
// non-blocking; calls that would wait say so instead.
using SocketHandle = int;
inline constexpr SocketHandle kNoSocket = -1;

// What a read or write on a socket came to, besides a count of bytes.
inline constexpr long kWouldBlock = -1;  // nothing now: wait for readiness
inline constexpr long kBroken = -2;      // the connection failed or was reset

// Listens on 127.0.0.1:port (0: a port the system picks) with a long
// backlog and without sharing the port; returns the socket and the port, or
// kNoSocket with the reason in error.
SocketHandle Listen(int port, int* boundPort, std::string* error);

// One waiting connection, with TCP_NODELAY set (answers go out whole, in
// one write each, and must not wait for the peer's delayed acknowledgement),
// or kNoSocket when none waits.
SocketHandle Accept(SocketHandle listener, std::string* peerAddress, int* peerPort, int* localPort);

// Bytes read (0 when the peer closed its side), kWouldBlock or kBroken.
long Receive(SocketHandle socket, char* data, size_t size);
// Bytes written, kWouldBlock or kBroken.
long Send(SocketHandle socket, const char* data, size_t size);
void CloseSocket(SocketHandle socket);
// Ends the reading side: a read waiting on the socket sees its end at once,
// while writes still go out.
void EndReading(SocketHandle socket);

// What to wait for on one socket, and what came.
struct SocketWait {
    SocketHandle socket = kNoSocket;
    bool read = false;
    bool write = false;
    bool ready = false;  // readable, writable, closed or failed
};
// Waits until one of the sockets is ready or timeoutMs passes (-1: no limit).
void WaitForSockets(std::vector<SocketWait>* waits, int timeoutMs);

// Wakes a thread waiting in WaitForSockets from another thread: its socket
// belongs in the wait list and becomes readable on Wake. Not copyable.
class Waker {
  public:
    Waker();
    ~Waker();
    Waker(const Waker&) = delete;
    Waker& operator=(const Waker&) = delete;
    SocketHandle socket() const { return read_; }
    void Wake();
    // Takes back every Wake so far.
    void Drain();

  private:
    SocketHandle read_ = kNoSocket;
    SocketHandle write_ = kNoSocket;
};

// Lets the process keep as many open sockets as the system allows it.
void RaiseOpenFileLimit();

// Makes large blocks of memory (request bodies, unpacked documents) come
// straight from the system and go straight back when freed, so that the
// memory of one large request is returned after it.
void ReturnLargeBlocksToSystem();
// Gives freed memory that the allocator still keeps back to the system.
void ReleaseFreeMemory();

// The current time in UTC as "YYYY-MM-DDThh:mm:ssZ".
std::string UtcTimestamp();

}  // namespace platform
}  // namespace receptor

#endif  // ORVANE_RECEPTOR_PLATFORM_H
