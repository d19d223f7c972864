/*
 * Serves the SOAP endpoint over cpp-httplib, with optional fault injection. The driver first looks
 * at each head to serve injected delays. Configure registers the routes, after which AnswerPost
 * checks the fault header, reads the bounded body, applies any injected fault and passes the rest
 * to HandleSoap. HandleSoap parses the envelope, checks credentials and calls the Receptor.
 * Handlers record what they learn in the thread-local tNote and set the per-exchange flags of
 * CurrentExchange(). The logger reads both once the answer is written, then resets the note. Bind
 * must run before Run, since it loads TLS and configures and binds the server.
 */
#include "service.h"

#include <httplib.h>

#include <algorithm>
#include <cstdio>
#include <mutex>

#include "codes.h"
#include "requesthead.h"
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
// library's logger writes, on the same thread, once the answer is written.
struct RequestNote {
    // A dash stays in the log line for anything the handler never set.
    std::string operation = "-";
    std::string result = "-";
    std::string fault = "-";
};
// Reset at the start of each handler, so a note never carries over from the previous request
// served on the same thread.
thread_local RequestNote tNote;
// Only the write is under the lock; the line is formatted beforehand, so threads never interleave
// output or wait on formatting.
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

void AnswerText(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text, kTextType);
}

// Sends the status line, the headers with the whole body's Content-Length and
// only the first keep bytes, then closes the connection.
void AnswerCut(httplib::Response& res, int status, const std::string& body, size_t keep) {
    // The body is copied into shared ownership because the provider runs after this function
    // returns.
    auto whole = std::make_shared<std::string>(body);
    res.status = status;
    res.set_content_provider(whole->size(), kXmlType,
                             [whole, keep](size_t offset, size_t, httplib::DataSink& sink) {
                                 // Only the first call, at offset 0, writes. Example: a 1000-byte
                                 // body with keep 500 announces 1000 and sends 500, and returning
                                 // false then ends the exchange.
                                 if (offset == 0 && keep > 0) {
                                     sink.write(whole->data(), keep);
                                 }
                                 return false;  // the connection is closed
                             });
}

void AnswerOverLimit(httplib::Response& res, size_t maxRequest) {
    CurrentExchange().closeAfter = true;  // the body is not read
    AnswerText(res, 413,
               "The request body is over the limit of " + std::to_string(maxRequest) + " bytes.\n");
    tNote.result = "body-over-limit";
}

// Reads the request body into body, held to maxRequest before it is
// buffered, with or without chunks. 0, or the HTTP status that refuses it.
int ReadBody(const httplib::Request& req, const httplib::ContentReader& reader, size_t maxRequest,
             ByteBuffer* body) {
    // The body is buffered without httplib's own collection, so the limit applies chunk by chunk.
    bool chunked = SameNoCase(req.get_header_value("Transfer-Encoding"), "chunked");
    if (req.has_header("Content-Length")) {
        uint64_t length = req.get_header_value<uint64_t>("Content-Length");
        // An announced length over the limit, or one that cannot be reserved, is refused before
        // any byte is read.
        if (length > maxRequest) {
            return 413;
        }
        if (!body->Reserve(static_cast<size_t>(length))) {
            return 413;
        }
    } else if (!chunked) {
        return 0;  // no body
    }
    bool tooLarge = false;
    bool read = reader([&](const char* data, size_t size) {
        // Written as a subtraction so the sum cannot overflow. Example: with a limit of 100, 90
        // bytes held and a 20-byte chunk, 20 > 10 marks it too large.
        if (size > maxRequest - body->size()) {
            tooLarge = true;
            return false;
        }
        return body->Append(data, size);
    });
    // A failed Append also stops the reader and therefore gives 400, not 413.
    return tooLarge ? 413 : read ? 0 : 400;
}

Answer HandleSoap(const httplib::Request& req, ByteBuffer body, const Users& users,
                  Receptor& receptor, bool bigAck) {
    Answer answer;
    std::string contentType = req.get_header_value("Content-Type");
    Packaging packaging = PackagingOf(contentType);
    // An unknown packaging is answered with plain text and HTTP 415, not with a SOAP fault.
    if (packaging == Packaging::kUnsupported) {
        answer.status = 415;
        answer.contentType = kTextType;
        answer.body = "Content-Type must be text/xml (SOAP 1.1) or multipart/related (MTOM).\n";
        tNote.result = "unsupported-content-type";
        return answer;
    }
    Envelope envelope;
    std::optional<Failure> failure = envelope.Parse(packaging, contentType, std::move(body));
    // The operation name is logged whenever parsing got that far, even if the envelope failed
    // later.
    if (!envelope.OperationName().empty()) {
        tNote.operation = Printable(envelope.OperationName());
    }
    if (!failure && !users.Check(envelope.Username(), envelope.Password())) {
        failure = MakeFailure(Code::kBadCredentials);
    }
    // The query path is taken for every operation except kEnviar.
    Operation operation = Operation::kConsultar;
    SendInput send;
    std::string consulta;
    if (!failure) {
        failure = envelope.ReadOperation(&operation, &send, &consulta);
    }
    if (!failure && operation == Operation::kEnviar) {
        // Example: with a kRucLength of 13, the first 13 characters of the username become ruc and
        // the rest usuario.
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

// The driver's callback returns a delay in milliseconds; it returns 0 for anything but a POST to
// the endpoint, and for a fault header that ChoosePlan refuses, leaving the refusal for AnswerPost
// to answer.
Service::Service(ServiceSettings settings, const Users& users, Receptor& receptor, std::string wsdl)
    : settings_(std::move(settings)), users_(users), receptor_(receptor), wsdl_(std::move(wsdl)) {
    driver_.reset(new HttpDriver(
        server_, settings_.connections, settings_.certificate.empty() ? nullptr : &tls_,
        [this](const RequestHead& head) {
            // Injected delays are served by the driver, which holds the
            // request without a worker.
            FaultPlan plan;
            std::string reason;
            if (head.method() != "POST" || head.path() != kEndpointPath ||
                ChoosePlan(head.Header(kFaultHeader), &plan, &reason) != 0) {
                return 0;
            }
            return plan.delayMs;
        }));
}

Service::~Service() = default;

// The order matters: TLS is loaded before the server is configured, and the served WSDL is built
// from the port that Listen returns. Every failure returns -1 with a reason.
int Service::Bind(std::string* error) {
    bool secure = !settings_.certificate.empty();
    if (secure && !tls_.Load(settings_.certificate, settings_.key, error)) {
        return -1;
    }
    Configure();
    int port = driver_->Listen(settings_.port, error);
    if (port < 0) {
        return -1;
    }
    servedWsdl_ = WsdlWithAddress(wsdl_, std::string(secure ? "https" : "http") + "://127.0.0.1:" +
                                             std::to_string(port) + kEndpointPath);
    if (servedWsdl_.empty()) {
        *error = "the built-in WSDL has no service address";
        return -1;
    }
    return port;
}

// Starts from the run-wide plan; a header, when allowed, is parsed over it. Returns 0, or 403 or
// 400 with the reason text to send.
int Service::ChoosePlan(const std::optional<std::string>& header, FaultPlan* plan,
                        std::string* reason) const {
    *plan = settings_.runFault;
    if (!header) {
        return 0;
    }
    if (!settings_.allowFaultHeader) {
        *reason = std::string(kFaultHeader) +
                  ": fault injection by header is off (start the service with "
                  "--allow-fault-header)\n";
        return 403;
    }
    std::string error;
    if (!ParseFaultPlan(*header, plan, &error)) {
        *reason = std::string(kFaultHeader) + ": " + error + "\n";
        return 400;
    }
    return 0;
}

void Service::Configure() {
    const size_t maxRequest = settings_.connections.maxRequest;
    server_.set_payload_max_length(maxRequest);
    // Milliseconds become whole seconds, never fewer than one: 500 ms gives 1 s and 2500 ms gives
    // 2 s.
    server_.set_keep_alive_timeout(std::max(1, settings_.connections.idleTimeoutMs / 1000));
    server_.set_keep_alive_max_count(1000);

    // A body over the limit is refused before the client sends it.
    server_.set_expect_100_continue_handler(
        [maxRequest](const httplib::Request& req, httplib::Response& res) {
            if (req.get_header_value<uint64_t>("Content-Length") > maxRequest) {
                // This runs before any routing handler, so the note is reset here as well.
                tNote = RequestNote();
                AnswerOverLimit(res, maxRequest);
                // Answered before routing, where the library adds no length.
                res.set_header("Content-Length", std::to_string(res.body.size()));
                return 413;
            }
            return 100;
        });

    server_.Get(kEndpointPattern, [this](const httplib::Request& req, httplib::Response& res) {
        tNote = RequestNote();
        tNote.operation = "wsdl";
        // Both spellings of the parameter are accepted; any other GET gets a 400 hint.
        if (req.has_param("wsdl") || req.has_param("WSDL")) {
            res.set_content(servedWsdl_, kXmlType);
            tNote.result = "wsdl";
            return;
        }
        AnswerText(res, 400, "GET with ?wsdl for the service description, POST for SOAP.\n");
    });

    server_.Post(kEndpointPattern,
                 [this](const httplib::Request& req, httplib::Response& res,
                        const httplib::ContentReader& reader) { AnswerPost(req, res, reader); });

    // Bodies sent anywhere else are never read: the connection closes after
    // the answer instead.
    auto elsewhere = [](const httplib::Request&, httplib::Response& res,
                        const httplib::ContentReader&) {
        tNote = RequestNote();
        CurrentExchange().closeAfter = true;
        res.status = 404;
    };
    // Registered after the endpoint's POST handler, which httplib tries first, so only POSTs to
    // other paths reach this handler.
    server_.Post(".*", elsewhere);
    server_.Put(".*", elsewhere);
    server_.Patch(".*", elsewhere);
    server_.Delete(".*", elsewhere);

    // closeAfter turns the answer's headers into Connection: close without Keep-Alive.
    server_.set_post_routing_handler([](const httplib::Request&, httplib::Response& res) {
        if (CurrentExchange().closeAfter) {
            res.headers.erase("Keep-Alive");
            res.set_header("Connection", "close");
        }
    });

    server_.set_logger([](const httplib::Request& req, const httplib::Response& res) {
        char line[1024];
        std::snprintf(line, sizeof line,
                      "orvane-receptor: %s:%d %s %s -> %d op=%s result=%s fault=%s in=%zuB",
                      req.remote_addr.c_str(), req.remote_port, Printable(req.method).c_str(),
                      Printable(req.target).c_str(), res.status, tNote.operation.c_str(),
                      tNote.result.c_str(), tNote.fault.c_str(), CurrentExchange().bodyBytes);
        // Reset after logging, so the next request on this thread starts with dashes even before a
        // handler runs.
        tNote = RequestNote();
        std::lock_guard<std::mutex> lock(gLogMutex);
        std::fprintf(stderr, "%s\n", line);
        std::fflush(stderr);
    });
}

void Service::AnswerPost(const httplib::Request& req, httplib::Response& res,
                         const httplib::ContentReader& reader) {
    tNote = RequestNote();
    ExchangeControl& exchange = CurrentExchange();
    FaultPlan plan;
    std::string reason;
    std::optional<std::string> header;
    // Presence is what counts: a header that is present but empty is still passed to ChoosePlan
    // and must parse.
    if (req.has_header(kFaultHeader)) {
        header = req.get_header_value(kFaultHeader);
    }
    // A refused fault header is answered before the body is read, which is why the connection then
    // closes.
    if (int refusal = ChoosePlan(header, &plan, &reason)) {
        exchange.closeAfter = true;  // the body is not read
        AnswerText(res, refusal, reason);
        tNote.result = refusal == 403 ? "fault-header-refused" : "bad-fault-header";
        return;
    }
    ByteBuffer body;
    if (int refusal = ReadBody(req, reader, settings_.connections.maxRequest, &body)) {
        if (refusal == 413) {
            AnswerOverLimit(res, settings_.connections.maxRequest);
        } else {
            exchange.closeAfter = true;
            AnswerText(res, refusal, "The request body could not be read.\n");
            tNote.result = "body-unreadable";
        }
        return;
    }
    // Recorded for the log's in= field only once the body has been read whole.
    exchange.bodyBytes = body.size();
    // The injected faults are tried in a fixed order: HTTP status, then malformed answer, then
    // drop. A bigAck or truncated plan applies to the real answer.
    tNote.fault = plan.Describe();
    if (plan.httpStatus != 0) {
        AnswerText(res, plan.httpStatus,
                   "Injected HTTP status " + std::to_string(plan.httpStatus) + ".\n");
        return;
    }
    if (plan.malformed) {
        res.set_content(kMalformedAnswer, kXmlType);
        return;
    }
    // The answer is never sent; dropAnswer leaves the driver to close the connection.
    if (plan.drop) {
        exchange.dropAnswer = true;
        res.status = 500;  // never sent: the connection is closed without an answer
        tNote.result = "dropped";
        return;
    }
    Answer answer = HandleSoap(req, std::move(body), users_, receptor_, plan.bigAck);
    // Only XML answers are cut; a 415 plain-text answer is sent whole. Example: an 801-byte answer
    // keeps 400 bytes.
    if (plan.truncated && answer.contentType == kXmlType) {
        AnswerCut(res, answer.status, answer.body, answer.body.size() / 2);
        return;
    }
    res.status = answer.status;
    res.set_content(answer.body, answer.contentType.c_str());
}

// Blocks in the driver until it stops, then always reports true.
bool Service::Run() {
    driver_->Run();
    return true;
}

void Service::Stop() {
    driver_->Stop();
}

}  // namespace receptor
