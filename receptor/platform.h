// The receptor's one seam to the operating system. Everything that differs
// between platforms (signals, sockets under the HTTP library, the calendar
// time) sits behind these few calls; platform_posix.cpp implements them for
// Linux and the other POSIX systems.
#ifndef ORVANE_RECEPTOR_PLATFORM_H
#define ORVANE_RECEPTOR_PLATFORM_H

#include <functional>
#include <memory>
#include <string>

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

// Closes, in both directions, the accepted TCP connection whose local port is
// localPort and whose peer is remoteAddr:remotePort, without sending anything
// on it. The HTTP library still owns the socket and closes it later. Returns
// false when no such connection was found.
bool DropConnection(int localPort, const std::string& remoteAddr, int remotePort);

// Closes the reading side of every accepted TCP connection on localPort, so
// that connections idling between keep-alive requests end at once; answers
// being written still go out.
void EndIdleConnections(int localPort);

// The current time in UTC as "YYYY-MM-DDThh:mm:ssZ".
std::string UtcTimestamp();

}  // namespace platform
}  // namespace receptor

#endif  // ORVANE_RECEPTOR_PLATFORM_H
