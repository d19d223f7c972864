// Drives the HTTP library (cpp-httplib 0.11) over connections of our own.
// The library's own loop gives every connection a thread of a small pool
// for as long as it is open, times each read of a request head but not the
// whole of it, holds a chunked body to no limit, and writes an answer's head
// and body in two writes: a few slow or idle clients then hold every thread,
// and a kept-alive client waits for its delayed acknowledgement between the
// two writes. Here, with the library still reading, routing and writing:
//   - one thread watches every connection that is not being answered: it
//     accepts, reads request heads (and small bodies of a known length) as
//     they come, holds requests through their injected delay, and closes
//     connections whose head or body is late or that idle too long;
//   - then a worker has the library read the request from what was
//     received (the rest of a large or chunked body from the socket, within
//     the body's time), route it and write the answer into a buffer, and
//     sends that buffer in one write (TCP_NODELAY is set on every
//     connection);
//   - the connection then goes back to the watching thread.
// Thread-safe as documented per call.
#ifndef ORVANE_RECEPTOR_HTTPDRIVER_H
#define ORVANE_RECEPTOR_HTTPDRIVER_H

#include <httplib.h>

#include <functional>
#include <memory>
#include <string>

#include "channel.h"
#include "requesthead.h"

namespace receptor {

// The library's server, served request by request instead of by its own
// accept loop.
class DrivenServer : public httplib::Server {
  public:
    using httplib::Server::process_request;
    // The library takes a server without its listening socket for one that
    // is shutting down, and then writes no answer that comes in pieces.
    void MarkListening(platform::SocketHandle listener) { svr_sock_ = listener; }
};

struct DriverSettings {
    int headerTimeoutMs = 10000;    // a request's head, from its first byte
    int bodyTimeoutMs = 30000;      // its body, from the end of its head; and its answer
    int idleTimeoutMs = 5000;       // a kept-alive connection without a request
    size_t maxRequest = 16u << 20;  // bytes of a body (the handlers hold it to this)
    size_t maxConnections = 512;    // beyond this the oldest unfinished head is dropped
    int workers = 8;
};

// What the handler of the request being answered on this thread tells the
// driver about its connection.
struct ExchangeControl {
    bool closeAfter = false;  // the request was not read whole: close after the answer
    bool dropAnswer = false;  // close without sending anything
    size_t bodyBytes = 0;     // for the request log
};
ExchangeControl& CurrentExchange();

class HttpDriver {
  public:
    // How long to hold a request (its injected delay) before a worker takes it.
    using DelayOf = std::function<int(const RequestHead& head)>;

    // tls may be null (plain HTTP); server, tls and delayOf must outlive the
    // driver.
    HttpDriver(DrivenServer& server, DriverSettings settings, const TlsContext* tls,
               DelayOf delayOf);
    ~HttpDriver();
    HttpDriver(const HttpDriver&) = delete;
    HttpDriver& operator=(const HttpDriver&) = delete;

    // Listens on 127.0.0.1 (port 0: one the system picks). Returns the port,
    // or -1 with the reason in error.
    int Listen(int port, std::string* error);

    // Serves on the calling thread until Stop; answers being written are
    // finished, connections waiting for a request or a delay are closed.
    void Run();

    // From any thread, also before Run.
    void Stop();

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace receptor

#endif  // ORVANE_RECEPTOR_HTTPDRIVER_H
