// The connection driver seen from a socket of the same process, where the
// service's side of a connection can be looked at: every accepted
// connection has TCP_NODELAY, and an answer leaves in one write.
#include "httpdriver.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace {

int PortOf(int fd, bool peer) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    int done = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&address), &length)
                    : getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    return done == 0 && address.sin_family == AF_INET ? ntohs(address.sin_port) : -1;
}

// The service's end of the client's connection: the socket of this process
// whose local port is the service's and whose peer is the client.
int ServiceEndOf(int client, int servicePort) {
    for (int fd = 0; fd < 4096; ++fd) {
        if (fd != client && PortOf(fd, false) == servicePort &&
            PortOf(fd, true) == PortOf(client, false)) {
            return fd;
        }
    }
    return -1;
}

class HttpDriverTest : public ::testing::Test {
  protected:
    void SetUp() override {
        server_.Get("/answer", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(3000, 'a'), "text/plain");
        });
        std::string error;
        port_ = driver_.Listen(0, &error);
        ASSERT_GT(port_, 0) << error;
        thread_ = std::thread([this] { driver_.Run(); });
    }
    void TearDown() override {
        driver_.Stop();
        if (thread_.joinable()) {
            thread_.join();
        }
    }

    receptor::DrivenServer server_;
    receptor::HttpDriver driver_{server_, receptor::DriverSettings(), nullptr,
                                 [](const receptor::RequestHead&) { return 0; }};
    int port_ = 0;
    std::thread thread_;
};

TEST_F(HttpDriverTest, KeptAliveAnswersLeaveWholeOnANoDelayConnection) {
    int client = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<uint16_t>(port_));
    ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const std::string request = "GET /answer HTTP/1.1\r\nHost: x\r\n\r\n";
    for (int i = 0; i < 20; ++i) {
        ASSERT_EQ(send(client, request.data(), request.size(), 0),
                  static_cast<ssize_t>(request.size()));
        pollfd wait{client, POLLIN, 0};
        ASSERT_EQ(poll(&wait, 1, 20000), 1);
        // Written in one send, the whole answer is there at the first read.
        char answer[65536];
        ssize_t got = recv(client, answer, sizeof answer, 0);
        ASSERT_GT(got, 3000);
        std::string text(answer, static_cast<size_t>(got));
        size_t head = text.find("\r\n\r\n");
        ASSERT_NE(head, std::string::npos);
        EXPECT_EQ(text.size() - head - 4, 3000u) << "request " << i;
        EXPECT_NE(text.find("Keep-Alive"), std::string::npos);
        if (i == 0) {
            int serviceEnd = ServiceEndOf(client, port_);
            ASSERT_GE(serviceEnd, 0);
            int noDelay = 0;
            socklen_t length = sizeof noDelay;
            ASSERT_EQ(getsockopt(serviceEnd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length), 0);
            EXPECT_NE(noDelay, 0);
        }
    }
    close(client);
}

}  // namespace
