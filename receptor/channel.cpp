/*
 * Wraps a socket as a Channel either directly or through an OpenSSL server session; callers read
 * and write until kWouldBlock and then ask WaitsForWrite which readiness to wait for. TlsContext
 * holds the one SSL_CTX that Load builds, and NewChannel makes a per-connection SSL from it that
 * the TlsChannel frees; neither channel closes the socket.
 */
#include "channel.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

namespace receptor {

namespace {

class PlainChannel : public Channel {
  public:
    explicit PlainChannel(platform::SocketHandle socket) : socket_(socket) {}
    long Receive(char* data, size_t size) override {
        // A plain socket blocks only in the direction of the last call, so that call alone decides
        // what to wait for.
        waitsForWrite_ = false;
        return platform::Receive(socket_, data, size);
    }
    long Send(const char* data, size_t size) override {
        waitsForWrite_ = true;
        return platform::Send(socket_, data, size);
    }
    bool WaitsForWrite() const override { return waitsForWrite_; }

  private:
    platform::SocketHandle socket_;
    bool waitsForWrite_ = false;
};

class TlsChannel : public Channel {
  public:
    explicit TlsChannel(SSL* ssl) : ssl_(ssl) {}
    ~TlsChannel() override { SSL_free(ssl_); }
    long Receive(char* data, size_t size) override {
        size_t got = 0;
        int done = SSL_read_ex(ssl_, data, size, &got);
        return done == 1 ? static_cast<long>(got) : Outcome(done);
    }
    long Send(const char* data, size_t size) override {
        size_t sent = 0;
        int done = SSL_write_ex(ssl_, data, size, &sent);
        return done == 1 ? static_cast<long>(sent) : Outcome(done);
    }
    bool WaitsForWrite() const override { return waitsForWrite_; }
    // Decrypted records can sit in the session with nothing left on the socket, so a readiness
    // wait alone would miss them.
    bool HasPending() const override { return SSL_pending(ssl_) > 0; }

  private:
    long Outcome(int done) {
        int error = SSL_get_error(ssl_, done);
        ERR_clear_error();  // the queue is per thread and the next call is another's
        // Set on every failure, so it describes only the latest kWouldBlock; a handshake can ask
        // to write during Receive.
        waitsForWrite_ = error == SSL_ERROR_WANT_WRITE;
        if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
            return platform::kWouldBlock;
        }
        // A clean TLS close reads as 0, like a closed plain socket; any other error is kBroken.
        return error == SSL_ERROR_ZERO_RETURN ? 0 : platform::kBroken;
    }

    SSL* ssl_;
    bool waitsForWrite_ = false;
};

}  // namespace

std::unique_ptr<Channel> MakePlainChannel(platform::SocketHandle socket) {
    return std::unique_ptr<Channel>(new PlainChannel(socket));
}

struct TlsContext::State {
    SSL_CTX* context = nullptr;
};

TlsContext::TlsContext() : state_(new State) {}

TlsContext::~TlsContext() {
    SSL_CTX_free(state_->context);
}

bool TlsContext::Load(const std::string& certificate, const std::string& key, std::string* error) {
    SSL_CTX* context = SSL_CTX_new(TLS_server_method());
    // The checks stop at the first that fails, and SSL_CTX_check_private_key rejects a key that
    // does not match the certificate.
    if (context == nullptr || SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION) != 1 ||
        SSL_CTX_use_certificate_chain_file(context, certificate.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(context, key.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(context) != 1) {
        SSL_CTX_free(context);
        ERR_clear_error();
        *error = "cannot use the certificate " + certificate + " with the key " + key;
        return false;
    }
    // Writes may be taken in part and retried from another buffer position.
    SSL_CTX_set_mode(context, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    state_->context = context;
    return true;
}

std::unique_ptr<Channel> TlsContext::NewChannel(platform::SocketHandle socket) const {
    SSL* ssl = SSL_new(state_->context);
    if (ssl == nullptr || SSL_set_fd(ssl, socket) != 1) {
        SSL_free(ssl);
        ERR_clear_error();
        return nullptr;
    }
    // The handshake is not run here; it runs as the server side on the first Receive or Send.
    SSL_set_accept_state(ssl);
    return std::unique_ptr<Channel>(new TlsChannel(ssl));
}

}  // namespace receptor
