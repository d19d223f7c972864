#include "httpdriver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

namespace receptor {

namespace {

using Clock = std::chrono::steady_clock;

// Longest request head (request line and headers) taken.
constexpr size_t kMaxHead = 64 * 1024;
// Requests answered on one connection before it is closed.
constexpr int kMaxRequestsPerConnection = 1000;
// Bytes one connection may deliver at one wake of the watching thread.
constexpr size_t kReadPerWake = 256 * 1024;
// Bodies up to this size are received whole before a worker takes the
// request; a larger one is read by its worker straight into the request's
// buffer (it would otherwise sit in memory twice).
constexpr size_t kMaxBodyWaitedFor = 1024 * 1024;
constexpr size_t kBlock = 64 * 1024;

int MillisecondsUntil(Clock::time_point when) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(when - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, std::min<long long>(left, 60000)));
}

// Bytes received and not yet taken, in blocks that are freed as they are
// taken, so that a large body does not sit twice in memory.
class InputQueue {
  public:
    size_t size() const { return size_; }

    void Append(const char* data, size_t size) {
        if (!blocks_.empty() && blocks_.back().size() + size <= kBlock) {
            blocks_.back().append(data, size);
        } else {
            blocks_.emplace_back(data, size);
        }
        size_ += size;
    }

    size_t Take(char* out, size_t size) {
        size_t taken = 0;
        while (taken < size && !blocks_.empty()) {
            std::string& front = blocks_.front();
            size_t n = std::min(size - taken, front.size() - offset_);
            std::copy_n(front.data() + offset_, n, out + taken);
            taken += n;
            offset_ += n;
            if (offset_ == front.size()) {
                blocks_.pop_front();
                offset_ = 0;
            }
        }
        size_ -= taken;
        return taken;
    }

    // The first bytes, up to limit, in one piece.
    std::string Front(size_t limit) const {
        std::string front;
        size_t offset = offset_;
        for (const std::string& block : blocks_) {
            if (front.size() >= limit) {
                break;
            }
            front.append(block, offset, limit - front.size());
            offset = 0;
        }
        return front;
    }

  private:
    std::deque<std::string> blocks_;
    size_t offset_ = 0;  // into the first block
    size_t size_ = 0;
};

enum class Phase {
    kHead,     // waiting for a request head (idle or partly received)
    kBody,     // head received, waiting for the rest of a body of known length
    kDelayed,  // whole, held for its injected delay
    kBusy,     // with a worker
};

struct Connection {
    platform::SocketHandle socket = platform::kNoSocket;
    std::unique_ptr<Channel> channel;
    std::string peerAddress;
    int peerPort = 0;
    int localPort = 0;
    InputQueue input;
    Phase phase = Phase::kHead;
    bool idle = true;         // no byte of the next request yet
    Clock::time_point since;  // start of the current wait, for eviction
    Clock::time_point deadline;
    size_t requestEnd = 0;  // bytes of head and body to wait for in kBody
    int delayMs = 0;
    int requests = 0;
    bool peerEnded = false;  // the peer closed its side: answer what came, then close
    bool keep = false;       // set by the worker: the connection may serve another request
};

using ConnectionPtr = std::shared_ptr<Connection>;

// The library's view of one exchange on a connection: reads come from what
// was received and then from the socket (until the body's deadline, and no
// more than a budget), writes go to a buffer that Flush sends in one write.
class ExchangeStream : public httplib::Stream {
  public:
    ExchangeStream(Connection& connection, const DriverSettings& settings)
        : connection_(connection),
          deadline_(Clock::now() + std::chrono::milliseconds(settings.bodyTimeoutMs)),
          writeTimeoutMs_(settings.bodyTimeoutMs),
          // Chunk framing comes on top of a body; other methods' bodies are
          // read by the library and only this budget stops them.
          budget_(2 * settings.maxRequest + kMaxHead) {}

    bool is_readable() const override {
        return connection_.input.size() > 0 || connection_.channel->HasPending() ||
               Wait(false, deadline_);
    }
    bool is_writable() const override { return true; }

    ssize_t read(char* ptr, size_t size) override {
        if (connection_.input.size() > 0) {
            return static_cast<ssize_t>(connection_.input.Take(ptr, size));
        }
        // The library may wait for a body after "100 Continue": send it first.
        if (!output_.empty() && !Flush()) {
            return -1;
        }
        for (;;) {
            if (budget_ == 0) {
                return -1;
            }
            long got = connection_.channel->Receive(ptr, std::min(size, budget_));
            if (got >= 0) {
                budget_ -= static_cast<size_t>(got);
                return got;
            }
            if (got == platform::kBroken ||
                !Wait(connection_.channel->WaitsForWrite(), deadline_)) {
                return -1;
            }
        }
    }

    ssize_t write(const char* ptr, size_t size) override {
        output_.append(ptr, size);
        return static_cast<ssize_t>(size);
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override {
        ip = connection_.peerAddress;
        port = connection_.peerPort;
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override {
        ip = "127.0.0.1";
        port = connection_.localPort;
    }
    socket_t socket() const override { return connection_.socket; }

    // Sends what was written, at once; false when the peer did not take it
    // in time.
    bool Flush() {
        Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(writeTimeoutMs_);
        size_t sent = 0;
        while (sent < output_.size()) {
            long n = connection_.channel->Send(output_.data() + sent, output_.size() - sent);
            if (n > 0) {
                sent += static_cast<size_t>(n);
            } else if (n == platform::kBroken || n == 0 ||
                       !Wait(connection_.channel->WaitsForWrite(), deadline)) {
                output_.clear();
                return false;
            }
        }
        output_.clear();
        return true;
    }

    void Discard() { output_.clear(); }

  private:
    bool Wait(bool forWrite, Clock::time_point deadline) const {
        std::vector<platform::SocketWait> waits(1);
        waits[0].socket = connection_.socket;
        waits[0].read = !forWrite;
        waits[0].write = forWrite;
        while (Clock::now() < deadline) {
            platform::WaitForSockets(&waits, MillisecondsUntil(deadline));
            if (waits[0].ready) {
                return true;
            }
        }
        return false;
    }

    Connection& connection_;
    Clock::time_point deadline_;
    int writeTimeoutMs_;
    size_t budget_;
    std::string output_;
};

thread_local ExchangeControl tExchange;

}  // namespace

ExchangeControl& CurrentExchange() {
    return tExchange;
}

struct HttpDriver::State {
    DrivenServer& server;
    DriverSettings settings;
    const TlsContext* tls;
    DelayOf delayOf;

    platform::SocketHandle listener = platform::kNoSocket;
    platform::Waker waker;
    std::list<ConnectionPtr> connections;  // the watching thread's, busy ones included

    std::mutex mutex;
    std::condition_variable workAvailable;
    std::deque<ConnectionPtr> work;      // whole requests for the workers
    std::deque<ConnectionPtr> returned;  // answered, back to the watching thread
    std::atomic<bool> stopping{false};
    bool workersDone = false;

    State(DrivenServer& s, DriverSettings d, const TlsContext* t, DelayOf delay)
        : server(s), settings(d), tls(t), delayOf(std::move(delay)) {}

    void Close(const ConnectionPtr& connection) {
        connection->channel.reset();
        platform::CloseSocket(connection->socket);
        connection->socket = platform::kNoSocket;
    }

    void WaitForHead(Connection& connection) {
        connection.phase = Phase::kHead;
        connection.idle = true;
        connection.since = Clock::now();
        connection.deadline =
            connection.since + std::chrono::milliseconds(connection.requests == 0
                                                             ? settings.headerTimeoutMs
                                                             : settings.idleTimeoutMs);
    }

    void Dispatch(const ConnectionPtr& connection) {
        connection->phase = Phase::kBusy;
        std::lock_guard<std::mutex> lock(mutex);
        work.push_back(connection);
        workAvailable.notify_one();
    }

    void Ready(const ConnectionPtr& connection) {
        if (connection->delayMs > 0) {
            connection->phase = Phase::kDelayed;
            connection->deadline = Clock::now() + std::chrono::milliseconds(connection->delayMs);
        } else {
            Dispatch(connection);
        }
    }

    // Moves a connection on after bytes arrived; false to close it.
    bool Advance(const ConnectionPtr& connection) {
        Connection& c = *connection;
        if (c.phase == Phase::kBody) {
            if (c.input.size() >= c.requestEnd) {
                Ready(connection);
            }
            return true;
        }
        if (c.phase != Phase::kHead || c.input.size() == 0) {
            return true;
        }
        if (c.idle) {
            // The first byte of a later request starts its head's clock (the
            // first request's started with the connection).
            c.idle = false;
            if (c.requests > 0) {
                c.deadline = Clock::now() + std::chrono::milliseconds(settings.headerTimeoutMs);
            }
        }
        std::string front = c.input.Front(kMaxHead + 4);
        size_t end = front.find("\r\n\r\n");
        if (end == std::string::npos) {
            return front.size() <= kMaxHead;
        }
        size_t headSize = end + 4;
        RequestHead head;
        if (!head.Parse(std::string_view(front.data(), headSize))) {
            c.delayMs = 0;
            Dispatch(connection);  // the library answers it with 400
            return true;
        }
        c.delayMs = delayOf(head);
        std::optional<unsigned long long> length = head.ContentLength();
        // A small body of known length is waited for here; any other is left
        // to the worker, which refuses it or reads it in bounds.
        if (length && *length <= std::min(settings.maxRequest, kMaxBodyWaitedFor) &&
            !head.ExpectsContinue()) {
            c.requestEnd = headSize + static_cast<size_t>(*length);
            if (c.input.size() < c.requestEnd) {
                c.phase = Phase::kBody;
                c.deadline = Clock::now() + std::chrono::milliseconds(settings.bodyTimeoutMs);
                return true;
            }
        }
        Ready(connection);
        return true;
    }

    // Reads what the connection has; false when it failed. A peer that
    // closed its side after a whole request still gets its answer.
    bool ReadAvailable(Connection& c) {
        char buffer[kBlock];
        size_t total = 0;
        while (total < kReadPerWake) {
            long got = c.channel->Receive(buffer, sizeof buffer);
            if (got == platform::kWouldBlock) {
                return true;
            }
            if (got == 0) {
                c.peerEnded = true;
                return true;
            }
            if (got < 0) {
                return false;
            }
            c.input.Append(buffer, static_cast<size_t>(got));
            total += static_cast<size_t>(got);
        }
        return true;
    }

    void Accept() {
        for (int i = 0; i < 64; ++i) {
            auto connection = std::make_shared<Connection>();
            connection->socket = platform::Accept(listener, &connection->peerAddress,
                                                  &connection->peerPort, &connection->localPort);
            if (connection->socket == platform::kNoSocket) {
                return;
            }
            connection->channel = tls != nullptr ? tls->NewChannel(connection->socket)
                                                 : MakePlainChannel(connection->socket);
            if (!connection->channel) {
                Close(connection);
                continue;
            }
            WaitForHead(*connection);
            connections.push_back(connection);
            if (connections.size() > settings.maxConnections) {
                EvictOldestHead();
            }
        }
    }

    // Too many connections: the one that has waited longest for a request
    // head gives way (the slow and the idle, never one being answered).
    void EvictOldestHead() {
        auto oldest = connections.end();
        for (auto it = connections.begin(); it != connections.end(); ++it) {
            if ((*it)->phase == Phase::kHead &&
                (oldest == connections.end() || (*it)->since < (*oldest)->since)) {
                oldest = it;
            }
        }
        if (oldest != connections.end()) {
            Close(*oldest);
            connections.erase(oldest);
        }
    }

    void TakeReturned() {
        std::deque<ConnectionPtr> back;
        {
            std::lock_guard<std::mutex> lock(mutex);
            back.swap(returned);
        }
        for (const ConnectionPtr& connection : back) {
            if (!connection->keep || stopping) {
                Close(connection);
                connections.remove(connection);
                continue;
            }
            WaitForHead(*connection);
            // A client may have sent its next request already.
            if (!Advance(connection)) {
                Close(connection);
                connections.remove(connection);
            }
        }
    }

    void Watch() {
        std::vector<platform::SocketWait> waits;
        std::vector<ConnectionPtr> watched;
        while (true) {
            waits.clear();
            watched.clear();
            waits.push_back({waker.socket(), true, false, false});
            // Without room (every connection busy or with a body on its way)
            // new ones wait in the backlog.
            bool listening =
                !stopping && listener != platform::kNoSocket &&
                (connections.size() < settings.maxConnections ||
                 std::any_of(connections.begin(), connections.end(),
                             [](const ConnectionPtr& c) { return c->phase == Phase::kHead; }));
            if (listening) {
                waits.push_back({listener, true, false, false});
            }
            Clock::time_point next = Clock::now() + std::chrono::seconds(60);
            for (const ConnectionPtr& c : connections) {
                if (c->phase == Phase::kBusy) {
                    continue;
                }
                next = std::min(next, c->deadline);
                if (c->phase != Phase::kDelayed && c->channel->HasPending()) {
                    next = Clock::now();  // TLS bytes already taken from the socket
                }
                if (c->phase != Phase::kDelayed) {
                    bool forWrite = c->channel->WaitsForWrite();
                    waits.push_back({c->socket, !forWrite, forWrite, false});
                    watched.push_back(c);
                }
            }
            if (stopping) {
                break;
            }
            platform::WaitForSockets(&waits, MillisecondsUntil(next));
            if (waits[0].ready) {
                waker.Drain();
            }
            TakeReturned();
            if (listening && waits[1].ready) {
                Accept();
            }
            size_t first = listening ? 2 : 1;
            for (size_t i = 0; i < watched.size(); ++i) {
                const ConnectionPtr& c = watched[i];
                if (c->socket == platform::kNoSocket || c->phase == Phase::kBusy) {
                    continue;  // evicted, or moved on by TakeReturned
                }
                if ((waits[first + i].ready || c->channel->HasPending()) &&
                    (!ReadAvailable(*c) || !Advance(c) ||
                     (c->peerEnded && c->phase != Phase::kBusy && c->phase != Phase::kDelayed))) {
                    Close(c);
                }
            }
            Clock::time_point now = Clock::now();
            for (auto it = connections.begin(); it != connections.end();) {
                const ConnectionPtr& c = *it;
                if (c->socket != platform::kNoSocket && c->phase != Phase::kBusy &&
                    c->deadline <= now) {
                    if (c->phase == Phase::kDelayed) {
                        Dispatch(c);
                    } else {
                        Close(c);  // a late head or body, or an idle connection
                    }
                }
                if (c->socket == platform::kNoSocket) {
                    it = connections.erase(it);
                } else {
                    ++it;
                }
            }
        }
    }

    void Serve(const ConnectionPtr& connection) {
        Connection& c = *connection;
        tExchange = ExchangeControl();
        ExchangeStream stream(c, settings);
        bool closing = ++c.requests >= kMaxRequestsPerConnection || stopping;
        bool clientCloses = false;
        bool answered = server.process_request(stream, closing, clientCloses, nullptr);
        bool sent = false;
        if (tExchange.dropAnswer) {
            stream.Discard();
        } else {
            sent = stream.Flush();
        }
        c.keep =
            answered && sent && !closing && !clientCloses && !tExchange.closeAfter && !c.peerEnded;
        if (tExchange.bodyBytes >= (4u << 20)) {
            platform::ReleaseFreeMemory();
        }
    }

    void Work() {
        for (;;) {
            ConnectionPtr connection;
            {
                std::unique_lock<std::mutex> lock(mutex);
                workAvailable.wait(lock, [this] { return !work.empty() || workersDone; });
                if (work.empty()) {
                    return;
                }
                connection = work.front();
                work.pop_front();
            }
            Serve(connection);
            {
                std::lock_guard<std::mutex> lock(mutex);
                returned.push_back(connection);
            }
            waker.Wake();
        }
    }
};

HttpDriver::HttpDriver(DrivenServer& server, DriverSettings settings, const TlsContext* tls,
                       DelayOf delayOf)
    : state_(new State(server, settings, tls, std::move(delayOf))) {}

HttpDriver::~HttpDriver() {
    platform::CloseSocket(state_->listener);
}

int HttpDriver::Listen(int port, std::string* error) {
    int bound = 0;
    state_->listener = platform::Listen(port, &bound, error);
    state_->server.MarkListening(state_->listener);
    return state_->listener == platform::kNoSocket ? -1 : bound;
}

void HttpDriver::Run() {
    State& s = *state_;
    std::vector<std::thread> workers;
    for (int i = 0; i < s.settings.workers; ++i) {
        workers.emplace_back([&s] { s.Work(); });
    }
    s.Watch();
    // Stopping: nothing new is taken; requests with a worker are answered,
    // but no longer wait for the rest of their bodies.
    platform::CloseSocket(s.listener);
    s.listener = platform::kNoSocket;
    for (const ConnectionPtr& c : s.connections) {
        if (c->phase != Phase::kBusy) {
            s.Close(c);
        } else {
            platform::EndReading(c->socket);
        }
    }
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        // Requests not yet taken by a worker are dropped with their connection.
        for (const ConnectionPtr& c : s.work) {
            s.Close(c);
        }
        s.work.clear();
        s.workersDone = true;
    }
    s.workAvailable.notify_all();
    for (std::thread& worker : workers) {
        worker.join();
    }
    for (const ConnectionPtr& c : s.returned) {
        s.Close(c);
    }
    s.returned.clear();
    s.connections.clear();
}

void HttpDriver::Stop() {
    state_->stopping = true;
    state_->waker.Wake();
}

}  // namespace receptor
