// The bytes of one connection, in clear or through TLS (OpenSSL). Never
// blocks: a call that cannot go on now returns platform::kWouldBlock, and
// WaitsForWrite then says whether the socket must become writable or
// readable (a TLS handshake may need to write while reading, and to read
// while writing).
#ifndef ORVANE_RECEPTOR_CHANNEL_H
#define ORVANE_RECEPTOR_CHANNEL_H

#include <memory>
#include <string>

#include "platform.h"

namespace receptor {

class Channel {
  public:
    virtual ~Channel() = default;
    // Bytes read (0 when the peer closed), kWouldBlock or kBroken. A TLS
    // channel first completes its handshake.
    virtual long Receive(char* data, size_t size) = 0;
    // Bytes written, kWouldBlock or kBroken.
    virtual long Send(const char* data, size_t size) = 0;
    // After kWouldBlock: wait for writable rather than readable.
    virtual bool WaitsForWrite() const = 0;
    // Bytes already taken from the socket and not yet read.
    virtual bool HasPending() const { return false; }
};

// A channel in clear over the socket (which it does not own).
std::unique_ptr<Channel> MakePlainChannel(platform::SocketHandle socket);

// The server side of TLS: the certificate and key, and a channel per
// connection. Thread-safe once loaded. Not copyable.
class TlsContext {
  public:
    TlsContext();
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    // Loads a PEM certificate (chain) and its private key; false with the
    // reason in error.
    bool Load(const std::string& certificate, const std::string& key, std::string* error);
    // A TLS channel over the socket (which it does not own), or nullptr.
    std::unique_ptr<Channel> NewChannel(platform::SocketHandle socket) const;

  private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace receptor

#endif  // ORVANE_RECEPTOR_CHANNEL_H
