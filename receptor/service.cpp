#include "service.h"

#include <httplib.h>

#include <chrono>
#include <cstdio>

#include "codes.h"
#include "platform.h"
#include "soap.h"

namespace receptor {

namespace {

constexpr const char kEndpointPattern[] = "/ol-ad-tobrisa-ws/ReceptorService\\.htm";
constexpr const char kXmlType[] = "text/xml; charset=utf-8";
constexpr const char kTextType[] = "text/plain; charset=utf-8";

// Looks like an answer, but its tags do not match.
constexpr const char kMalformedAnswer[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Body>"
    "<tns:enviarResponse xmlns:tns=\"urn:orvane:receptor:v1\"><tns:codigo>00</tns:mensaje>"
    "</soap:Body>";

// What a handler learnt about its request, for the one line that the HTTP
// library's logger writes, on the same thread, once the answer is out.
struct RequestNote {
    std::string operation = "-";
    std::string result = "-";
    std::string fault = "-";
};
thread_local RequestNote tNote;
std::mutex gLogMutex;

struct Answer {
    int status = 200;
    std::string contentType = kXmlType;
    std::string body;
};

// Request targets are the peer's words: keep the log line one printable line.
std::string Printable(const std::string& text) {
    std::string clean;
    for (char c : text.substr(0, 200)) {
        clean += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return clean;
}

// Sends the status line, the headers with the whole body's Content-Length and
// only the first keep bytes, then closes the connection.
void AnswerCut(httplib::Response& res, int status, const std::string& body, size_t keep) {
    auto whole = std::make_shared<std::string>(body);
    res.status = status;
    res.set_content_provider(whole->size(), kXmlType,
                             [whole, keep](size_t offset, size_t, httplib::DataSink& sink) {
                                 if (offset == 0 && keep > 0) {
                                     sink.write(whole->data(), keep);
                                 }
                                 return false;  // the library closes the connection
                             });
}

Answer HandleSoap(const httplib::Request& req, const Users& users, const Receptor& receptor,
                  bool bigAck) {
    Answer answer;
    std::string contentType = req.get_header_value("Content-Type");
    Packaging packaging = PackagingOf(contentType);
    if (packaging == Packaging::kUnsupported) {
        answer.status = 415;
        answer.contentType = kTextType;
        answer.body = "Content-Type must be text/xml (SOAP 1.1) or multipart/related (MTOM).\n";
        tNote.result = "unsupported-content-type";
        return answer;
    }
    Envelope envelope;
    std::optional<Failure> failure = envelope.Parse(packaging, contentType, req.body);
    if (!envelope.OperationName().empty()) {
        tNote.operation = Printable(envelope.OperationName());
    }
    if (!failure && !users.Check(envelope.Username(), envelope.Password())) {
        failure = MakeFailure(Code::kBadCredentials);
    }
    Operation operation = Operation::kConsultar;
    SendInput send;
    std::string consulta;
    if (!failure) {
        failure = envelope.ReadOperation(&operation, &send, &consulta);
    }
    if (!failure && operation == Operation::kEnviar) {
        send.ruc = envelope.Username().substr(0, Users::kRucLength);
        send.usuario = envelope.Username().substr(Users::kRucLength);
        SendResult result;
        failure = receptor.Send(send, bigAck, &result);
        if (!failure) {
            answer.body = BuildSendResponse(result);
            tNote.result = std::string(kCodeOk) + " idAcuse=" + result.idAcuse +
                           " acuse=" + std::to_string(result.acuse.size()) + "B";
        }
    } else if (!failure) {
        QueryResult result;
        failure = receptor.Query(consulta, &result);
        if (!failure) {
            answer.body = BuildQueryResponse(result);
            tNote.result = std::string(kCodeOk) + " archivo=" + result.fileName;
        }
    }
    if (failure) {
        // SOAP 1.1 over HTTP: every fault travels with status 500.
        answer.status = 500;
        answer.body = BuildFault(*failure);
        tNote.result = "fault " + failure->code;
    }
    return answer;
}

}  // namespace

Service::Service(ServiceSettings settings, const Users& users, const Receptor& receptor,
                 std::string wsdl)
    : settings_(std::move(settings)), users_(users), receptor_(receptor), wsdl_(std::move(wsdl)) {}

Service::~Service() = default;

int Service::Bind(std::string* error) {
    bool secure = !settings_.certificate.empty();
    if (secure) {
        server_.reset(new httplib::SSLServer(settings_.certificate.c_str(), settings_.key.c_str()));
        if (!server_->is_valid()) {
            *error = "cannot use the certificate " + settings_.certificate + " with the key " +
                     settings_.key;
            return -1;
        }
    } else {
        server_.reset(new httplib::Server);
    }
    Configure();
    int port = settings_.port;
    if (port == 0) {
        port = server_->bind_to_any_port("127.0.0.1");
    } else if (!server_->bind_to_port("127.0.0.1", port)) {
        port = -1;
    }
    if (port <= 0) {
        *error = "cannot listen on 127.0.0.1 port " + std::to_string(settings_.port);
        return -1;
    }
    port_ = port;
    servedWsdl_ = WsdlWithAddress(wsdl_, std::string(secure ? "https" : "http") + "://127.0.0.1:" +
                                             std::to_string(port) + kEndpointPath);
    if (servedWsdl_.empty()) {
        *error = "the built-in WSDL has no service address";
        return -1;
    }
    return port;
}

void Service::Configure() {
    // The library's default also sets SO_REUSEPORT, which would let a second
    // service share a busy port; a busy port must be a start failure.
    server_->set_socket_options([](socket_t sock) {
        int on = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&on), sizeof on);
    });
    server_->set_payload_max_length(settings_.maxRequest);
    server_->set_read_timeout(10, 0);
    server_->set_write_timeout(10, 0);
    server_->set_keep_alive_timeout(5);

    server_->Get(kEndpointPattern, [this](const httplib::Request& req, httplib::Response& res) {
        tNote = RequestNote();
        tNote.operation = "wsdl";
        if (req.has_param("wsdl") || req.has_param("WSDL")) {
            res.set_content(servedWsdl_, kXmlType);
            tNote.result = "wsdl";
            return;
        }
        res.status = 400;
        res.set_content("GET with ?wsdl for the service description, POST for SOAP.\n", kTextType);
    });

    server_->Post(kEndpointPattern, [this](const httplib::Request& req, httplib::Response& res) {
        tNote = RequestNote();
        FaultPlan plan = settings_.runFault;
        if (req.has_header(kFaultHeader)) {
            std::string error;
            if (!ParseFaultPlan(req.get_header_value(kFaultHeader), &plan, &error)) {
                res.status = 400;
                res.set_content(std::string(kFaultHeader) + ": " + error + "\n", kTextType);
                tNote.result = "bad-fault-header";
                return;
            }
        }
        tNote.fault = plan.Describe();
        if (plan.delayMs > 0) {
            WaitDelay(plan.delayMs);
        }
        if (plan.httpStatus != 0) {
            res.status = plan.httpStatus;
            res.set_content("Injected HTTP status " + std::to_string(plan.httpStatus) + ".\n",
                            kTextType);
            return;
        }
        if (plan.malformed) {
            res.set_content(kMalformedAnswer, kXmlType);
            return;
        }
        if (plan.drop) {
            if (!platform::DropConnection(req.local_port, req.remote_addr, req.remote_port)) {
                // The connection could not be found: end it right after the headers.
                AnswerCut(res, 200, std::string(1, ' '), 0);
                tNote.result = "cut after headers";
                return;
            }
            res.status = 500;  // never sent: the connection is gone
            tNote.result = "dropped";
            return;
        }
        Answer answer = HandleSoap(req, users_, receptor_, plan.bigAck);
        if (plan.truncated && answer.contentType == kXmlType) {
            AnswerCut(res, answer.status, answer.body, answer.body.size() / 2);
            return;
        }
        res.status = answer.status;
        res.set_content(answer.body, answer.contentType.c_str());
    });

    server_->set_logger([](const httplib::Request& req, const httplib::Response& res) {
        char line[1024];
        std::snprintf(line, sizeof line,
                      "orvane-receptor: %s:%d %s %s -> %d op=%s result=%s fault=%s in=%zuB",
                      req.remote_addr.c_str(), req.remote_port, Printable(req.method).c_str(),
                      Printable(req.target).c_str(), res.status, tNote.operation.c_str(),
                      tNote.result.c_str(), tNote.fault.c_str(), req.body.size());
        tNote = RequestNote();
        std::lock_guard<std::mutex> lock(gLogMutex);
        std::fprintf(stderr, "%s\n", line);
        std::fflush(stderr);
    });
}

bool Service::Run() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (stopping_) {
            return true;
        }
        running_ = true;
    }
    bool served = server_->listen_after_bind();
    std::lock_guard<std::mutex> lock(mutex_);
    running_ = false;
    stopped_.notify_all();
    return served || stopping_;
}

void Service::Stop() {
    std::unique_lock<std::mutex> lock(mutex_);
    stopping_ = true;
    stopped_.notify_all();
    // Run may not have reached its accept loop yet, where a stop would be
    // missed: ask again until it has returned.
    while (running_) {
        lock.unlock();
        server_->stop();
        platform::EndIdleConnections(port_);
        lock.lock();
        stopped_.wait_for(lock, std::chrono::milliseconds(50), [this] { return !running_; });
    }
}

void Service::WaitDelay(int milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    stopped_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stopping_; });
}

}  // namespace receptor
