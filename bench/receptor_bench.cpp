// orvane_receptor_bench: figures of orvane-receptor under load, each taken
// against its reference in one interleaved run (A B A B ...):
//   - a request on a kept-alive connection against one on a new connection;
//   - sends of a 100 KB ZIP file per second from 4 concurrent libcurl
//     clients (a new connection per send, as the client module makes),
//     against a baseline build of the service when --baseline names one;
//   - the peak memory of one send of a large ZIP file as a multiple of the
//     ZIP file's size, and what the service keeps after it;
//   - with 2,000 sends stored, a query by transaction number against one by
//     acknowledgement identity.
// It starts every service itself on a free loopback port, with a data folder
// of its own under the system's temporary folder, and stops it at the end.
//
// Usage: orvane_receptor_bench --receptor BIN [--baseline BIN] [--rounds N]
//                              [--only keepalive|throughput|memory|queries]
#include <curl/curl.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base64.h"

// posix_spawn hands this environment to each service it starts.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char kEndpoint[] = "/ol-ad-tobrisa-ws/ReceptorService.htm";
// Written as the only line of each service's users file. Envelope presents the same user and
// password.
const char kUser[] = "20999999991:DEMOUSR1:demo-clave-1\n";
// Sends per second measured on the branch point of this work (same machine
// kind, 4 clients), the reference when no --baseline build is given.
const double kRecordedSendsPerSecond = 1177.0;

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// One orvane-receptor child process on a free port.
class Service {
  public:
    // Creates the folder and its users file, then starts the binary with --port 0 plus any extra
    // arguments. It reads the port as the first integer the child writes to standard output. Any
    // failure ends the whole program with status 1.
    Service(const std::string& binary, const fs::path& folder,
            const std::vector<std::string>& extra = {}) {
        fs::create_directories(folder);
        std::ofstream(folder / "users.txt") << kUser;
        std::vector<std::string> args = {binary,
                                         "--port",
                                         "0",
                                         "--users",
                                         (folder / "users.txt").string(),
                                         "--data",
                                         (folder / "data").string()};
        args.insert(args.end(), extra.begin(), extra.end());
        int out[2];
        if (pipe(out) != 0) {
            std::perror("pipe");
            std::exit(1);
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // In the child, the pipe's write end becomes standard output, and the read end is closed
        // there.
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::string log = (folder / "receptor.log").string();
        // Standard error is opened in the child itself and truncated at each start; its path is
        // what the error message points to.
        posix_spawn_file_actions_addopen(&actions, 2, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        std::vector<char*> argv;
        // posix_spawn needs char* pointers; they point into args, which lives until the
        // constructor returns.
        for (std::string& arg : args) {
            argv.push_back(&arg[0]);
        }
        argv.push_back(nullptr);
        // argv[0] serves as the path with no search of PATH, so BIN must name the file, for
        // example ./orvane-receptor.
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            std::fprintf(stderr, "cannot start %s\n", binary.c_str());
            std::exit(1);
        }
        posix_spawn_file_actions_destroy(&actions);
        // With the parent's write end closed, fscanf sees end of file if the child exits without
        // printing, instead of waiting forever.
        close(out[1]);
        FILE* output = fdopen(out[0], "r");
        if (output == nullptr || std::fscanf(output, "%d", &port_) != 1) {
            std::fprintf(stderr, "%s printed no port (see %s)\n", binary.c_str(), log.c_str());
            std::exit(1);
        }
        std::fclose(output);
        url_ = "http://127.0.0.1:" + std::to_string(port_) + kEndpoint;
    }
    // Blocks until the child has exited and been reaped, so no service outlives its figure.
    ~Service() {
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    const std::string& url() const { return url_; }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int port_ = 0;
    std::string url_;
};

// libcurl's write callback. Returning the full size tells libcurl that every byte was taken.
size_t Collect(char* data, size_t size, size_t count, void* sink) {
    static_cast<std::string*>(sink)->append(data, size * count);
    return size * count;
}

// One libcurl easy handle: kept alive between requests unless fresh is set.
class Client {
  public:
    Client() : curl_(curl_easy_init()) {
        // The empty "Expect:" header stops libcurl from sending Expect: 100-continue on large
        // bodies and waiting for the reply.
        headers_ = curl_slist_append(headers_, "Content-Type: text/xml; charset=utf-8");
        headers_ = curl_slist_append(headers_, "Expect:");
    }
    ~Client() {
        curl_slist_free_all(headers_);
        curl_easy_cleanup(curl_);
    }
    // True for an answer with HTTP 200.
    bool Post(const std::string& url, const std::string& body, bool fresh,
              std::string* answer = nullptr) {
        std::string sink;
        // Every option is set anew on each call because one handle carries different bodies.
        // POSTFIELDS does not copy, so body must live until the call ends.
        curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body.data());
        curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, Collect);
        curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &sink);
        // A fresh request both opens a new connection and forbids its reuse, so it is closed
        // afterwards. Otherwise the handle keeps its connection for the next request.
        curl_easy_setopt(curl_, CURLOPT_FRESH_CONNECT, fresh ? 1L : 0L);
        curl_easy_setopt(curl_, CURLOPT_FORBID_REUSE, fresh ? 1L : 0L);
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 120L);
        long status = 0;
        bool ok = curl_easy_perform(curl_) == CURLE_OK &&
                  curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
                  status == 200;
        // The answer is handed over even on failure, so callers can print what the service said.
        if (answer != nullptr) {
            *answer = std::move(sink);
        }
        return ok;
    }

  private:
    CURL* curl_;
    curl_slist* headers_ = nullptr;
};

// A SOAP envelope with a WS-Security UsernameToken whose user name joins the first two fields of
// kUser without a separator.
std::string Envelope(const std::string& operation) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
           "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\"><soap:Header>"
           "<wsse:Security xmlns:wsse=\"http://docs.oasis-open.org/wss/2004/01/"
           "oasis-200401-wss-wssecurity-secext-1.0.xsd\"><wsse:UsernameToken>"
           "<wsse:Username>20999999991DEMOUSR1</wsse:Username>"
           "<wsse:Password>demo-clave-1</wsse:Password></wsse:UsernameToken></wsse:Security>"
           "</soap:Header><soap:Body>" +
           operation + "</soap:Body></soap:Envelope>";
}

// The ZIP travels as base64 inside the body, so the body is about 4/3 of the ZIP's size plus the
// envelope. numero sets the transaction number of the send.
std::string SendBody(const std::string& zip, const std::string& numero) {
    return Envelope(
        "<tns:enviar xmlns:tns=\"urn:orvane:receptor:v1\">"
        "<tns:nombreArchivo>F001-1.zip</tns:nombreArchivo><tns:contenidoArchivo>" +
        orvane::shared::Base64Encode(zip) + "</tns:contenidoArchivo><tns:numeroTransaccion>" +
        numero +
        "</tns:numeroTransaccion><tns:guid>bench</tns:guid><tns:ip>127.0.0.1</tns:ip>"
        "<tns:mac>00:11:22:33:44:55</tns:mac></tns:enviar>");
}

std::string QueryBody(const std::string& consulta) {
    return Envelope("<tns:consultar xmlns:tns=\"urn:orvane:receptor:v1\"><tns:consulta>" +
                    consulta + "</tns:consulta></tns:consultar>");
}

std::string ZipOf(const std::string& document) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* target = zip_source_buffer_create(nullptr, 0, 0, &error);
    // The extra reference keeps the buffer source alive through zip_close, which writes the
    // finished archive into it, so its bytes can be read back afterwards.
    zip_source_keep(target);
    zip_t* archive = zip_open_from_source(target, ZIP_TRUNCATE, &error);
    zip_source_t* entry = zip_source_buffer_create(document.data(), document.size(), 0, &error);
    zip_file_add(archive, "F001-1.xml", entry, ZIP_FL_OVERWRITE);
    zip_close(archive);
    zip_source_open(target);
    // Seeking to the end and asking for the position yields the archive's size in bytes.
    zip_source_seek(target, 0, SEEK_END);
    zip_int64_t size = zip_source_tell(target);
    zip_source_seek(target, 0, SEEK_SET);
    std::string bytes(static_cast<size_t>(size), '\0');
    zip_source_read(target, &bytes[0], static_cast<zip_uint64_t>(size));
    zip_source_close(target);
    zip_source_free(target);
    zip_error_fini(&error);
    return bytes;
}

// A document that hardly compresses (base64 text of random bytes in
// elements, as scanned attachments are): its ZIP file is about 3/4 of it.
std::string IncompressibleZip(size_t documentSize) {
    // A fixed seed gives the same ZIP on every run. Each element carries 4,096 base64 characters
    // made from 3,072 random bytes.
    std::mt19937_64 random(34);
    std::string document = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<anexos>\n";
    std::string raw(3 * 1024, '\0');
    // The text grows whole elements at a time until it reaches documentSize, so it can exceed the
    // target by up to one element.
    while (document.size() < documentSize) {
        // 3,072 is a multiple of 8, so every 8-byte copy stays inside raw.
        for (size_t i = 0; i < raw.size(); i += 8) {
            uint64_t value = random();
            std::memcpy(&raw[i], &value, 8);
        }
        document += "<anexo>" + orvane::shared::Base64Encode(raw) + "</anexo>\n";
    }
    document += "</anexos>\n";
    return ZipOf(document);
}

// Taken by value, so the caller's order is kept. An even count gives the upper middle: {1, 2, 3,
// 4} gives 3. An empty list gives 0.
double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

void PrintFigure(const char* name, double ours, double reference, double ratio, const char* unit,
                 const char* goal) {
    // The flush makes each figure appear at once, even when the output is piped.
    std::printf("%s: %.3f %s, %.3f %s, %.2fx (%s)\n", name, ours, unit, reference, unit, ratio,
                goal);
    std::fflush(stdout);
}

// Median milliseconds of request a and of request b, taken in turns.
std::pair<double, double> InterleavedMedians(int count, const std::function<bool()>& a,
                                             const std::function<bool()>& b) {
    std::vector<double> aTimes, bTimes;
    for (int i = 0; i < count; ++i) {
        // Each pair holds pointers to a request and to the vector that collects its times, in
        // milliseconds.
        for (auto [request, times] : {std::make_pair(&a, &aTimes), std::make_pair(&b, &bTimes)}) {
            Clock::time_point start = Clock::now();
            if (!(*request)()) {
                std::fprintf(stderr, "a request failed\n");
                std::exit(1);
            }
            times->push_back(Seconds(Clock::now() - start) * 1000);
        }
    }
    return {Median(aTimes), Median(bTimes)};
}

std::string SendAndGetId(Client& client, const Service& service, const std::string& zip) {
    std::string answer;
    if (!client.Post(service.url(), SendBody(zip, "T-BENCH"), true, &answer)) {
        std::fprintf(stderr, "a send was refused: %s\n", answer.substr(0, 300).c_str());
        std::exit(1);
    }
    // 8 is the length of "idAcuse>". The 36 characters after it are returned, or an empty text
    // when the element is absent.
    size_t start = answer.find("idAcuse>");
    return start == std::string::npos ? std::string() : answer.substr(start + 8, 36);
}

// A: a query on a kept-alive connection; B: the same query on a new one.
void KeepAliveRatio(const std::string& receptor, const fs::path& folder, int rounds) {
    Service service(receptor, folder / "keepalive");
    Client kept;
    Client fresh;
    // SendAndGetId posts with fresh set, so this send's connection is closed afterwards and kept
    // has no open connection yet.
    std::string id = SendAndGetId(kept, service, IncompressibleZip(1024));
    std::string query = QueryBody(id);
    kept.Post(service.url(), query, false);  // opens the connection that is kept
    // With the default 3 rounds this times 150 pairs. A ratio a / b of 1.1 means the kept-alive
    // request took 10% longer.
    auto [a, b] = InterleavedMedians(
        rounds * 50, [&] { return kept.Post(service.url(), query, false); },
        [&] { return fresh.Post(service.url(), query, true); });
    PrintFigure("kept-alive request / new-connection request (median)", a, b, a / b, "ms",
                "goal <= 1.2x");
}

// CPU time the process has used so far, in seconds.
double CpuSeconds(pid_t pid) {
    // After the last ')', because the process name in field 2 may itself hold spaces or
    // parentheses. Skipping ") " leaves the stream at field 3.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    unsigned long long user = 0, system = 0;
    // Fields 14 and 15 are user and system time in clock ticks. At 100 ticks per second, 250 ticks
    // give 2.5 s.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) {
            user = std::stoull(field);
        } else if (i == 15) {
            system = std::stoull(field);
        }
    }
    return static_cast<double>(user + system) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

struct Rate {
    double sendsPerSecond = 0;
    double cpuPerSend = 0;  // of the service, seconds
};

// Sends per second from `clients` threads, each with a new connection per send.
Rate SendRate(const Service& service, const std::string& zip, int clients, double seconds) {
    // The body, the counters and the deadline are shared by every thread. Each thread owns its
    // Client, because a libcurl handle is used by one thread at a time.
    std::string body = SendBody(zip, "T-RATE");
    std::atomic<long> sent{0};
    std::atomic<bool> failed{false};
    Clock::time_point end = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                               std::chrono::duration<double>(seconds));
    std::vector<std::thread> threads;
    Clock::time_point start = Clock::now();
    double cpuBefore = CpuSeconds(service.pid());
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&] {
            Client client;
            while (Clock::now() < end) {
                if (!client.Post(service.url(), body, true)) {
                    // Only the failing thread stops. The others run until the deadline, and then
                    // the whole program ends.
                    failed = true;
                    return;
                }
                ++sent;
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    if (failed) {
        std::fprintf(stderr, "a send failed during the throughput run\n");
        std::exit(1);
    }
    Rate rate;
    // Elapsed time runs to after the joins, so sends still in flight at the deadline count in both
    // the number and the time.
    rate.sendsPerSecond = static_cast<double>(sent) / Seconds(Clock::now() - start);
    // The service's CPU seconds across the run, divided by the number of sends.
    rate.cpuPerSend = (CpuSeconds(service.pid()) - cpuBefore) / static_cast<double>(sent);
    return rate;
}

void Throughput(const std::string& receptor, const std::string& baseline, const fs::path& folder,
                int rounds) {
    // A 136,192-byte document, whose ZIP is near 100 KB.
    std::string zip = IncompressibleZip(133 * 1024);
    std::vector<double> ours, theirs, oursCpu, theirsCpu;
    Service a(receptor, folder / "rate-ours");
    std::unique_ptr<Service> b;
    if (!baseline.empty()) {
        b.reset(new Service(baseline, folder / "rate-baseline"));
    }
    // The half-second rates are discarded.
    SendRate(a, zip, 4, 0.5);  // warm up both
    if (b) {
        SendRate(*b, zip, 4, 0.5);
    }
    // Each round runs this build, then the baseline, for 3 s each, so both meet similar machine
    // conditions.
    for (int i = 0; i < rounds; ++i) {
        Rate mine = SendRate(a, zip, 4, 3.0);
        ours.push_back(mine.sendsPerSecond);
        oursCpu.push_back(mine.cpuPerSend * 1000);
        if (b) {
            Rate reference = SendRate(*b, zip, 4, 3.0);
            theirs.push_back(reference.sendsPerSecond);
            theirsCpu.push_back(reference.cpuPerSend * 1000);
        }
    }
    double mine = Median(ours);
    // Without a baseline the reference is the recorded constant, and the CPU figure is skipped
    // because nothing exists to compare it with.
    double reference = b ? Median(theirs) : kRecordedSendsPerSecond;
    char name[160];
    std::snprintf(name, sizeof name, "sends of a %zu-byte ZIP per second, 4 libcurl clients (%s)",
                  zip.size(),
                  b ? "reference: --baseline build" : "reference: recorded before-figure");
    PrintFigure(name, mine, reference, mine / reference, "/s", "goal >= 1.3x");
    if (b) {
        double cpu = Median(oursCpu), cpuReference = Median(theirsCpu);
        PrintFigure("service CPU per send (median)", cpu, cpuReference, cpu / cpuReference, "ms",
                    "lower is better");
    }
}

// A: a query by transaction number; B: one by identity, both on kept-alive
// connections, with 2,000 sends stored (each its own number).
void QueryCost(const std::string& receptor, const fs::path& folder, int rounds) {
    Service service(receptor, folder / "queries");
    std::string zip = IncompressibleZip(1024);
    std::vector<std::thread> senders;
    for (int c = 0; c < 4; ++c) {
        // c is captured by value because the loop variable changes. Thread c stores numbers c, c +
        // 4, c + 8 and so on, so T-Q0 to T-Q1999 are each sent once.
        senders.emplace_back([&, c] {
            Client client;
            for (int i = c; i < 2000; i += 4) {
                std::string answer;
                if (!client.Post(service.url(), SendBody(zip, "T-Q" + std::to_string(i)), false,
                                 &answer)) {
                    std::fprintf(stderr, "a send failed while storing\n");
                    std::exit(1);
                }
            }
        });
    }
    for (std::thread& sender : senders) {
        sender.join();
    }
    Client client;
    // A 2,001st send supplies an identity to query. T-Q1234 is one of the stored numbers.
    std::string id = SendAndGetId(client, service, zip);
    std::string byNumber = QueryBody("T-Q1234"), byIdentity = QueryBody(id);
    client.Post(service.url(), byNumber, false);  // opens the connection that is kept
    // Both queries go over the same kept-alive connection, so only the lookup differs. With 3
    // rounds this times 300 pairs.
    auto [a, b] = InterleavedMedians(
        rounds * 100, [&] { return client.Post(service.url(), byNumber, false); },
        [&] { return client.Post(service.url(), byIdentity, false); });
    PrintFigure("query by number / query by identity, 2,000 sends stored (median)", a, b, a / b,
                "ms", "goal: about 1x");
}

long StatusField(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    size_t length = std::strlen(field);
    while (std::getline(in, line)) {
        if (line.compare(0, length, field) == 0 && line[length] == ':') {
            // A line such as "VmRSS:   1234 kB" gives 1234 × 1024 = 1,263,616 bytes, because atol
            // skips the spaces and stops at " kB". The colon check keeps a longer field name that
            // starts with `field` from matching. The result is -1 when the field is absent.
            return std::atol(line.c_str() + length + 1) * 1024;
        }
    }
    return -1;
}

struct MemoryFigure {
    double peak = 0;      // growth of the resident set during one send, bytes
    double retained = 0;  // growth still there after it
};

MemoryFigure MemoryOfSend(const Service& service, Client& client, const std::string& body) {
    // On Linux, writing 5 to clear_refs resets the peak resident size (VmHWM) to the current one,
    // so the peak read afterwards belongs to this send alone.
    std::ofstream("/proc/" + std::to_string(service.pid()) + "/clear_refs") << "5";
    long before = StatusField(service.pid(), "VmRSS");
    if (!client.Post(service.url(), body, true)) {
        std::fprintf(stderr, "the large send was refused\n");
        std::exit(1);
    }
    MemoryFigure figure;
    figure.peak = static_cast<double>(StatusField(service.pid(), "VmHWM") - before);
    // Growth still present after the send; it is negative when the service ends smaller than it
    // began.
    figure.retained = static_cast<double>(StatusField(service.pid(), "VmRSS") - before);
    return figure;
}

void PeakMemory(const std::string& receptor, const std::string& baseline, const fs::path& folder,
                int rounds) {
    // A document of 40 << 20 = 41,943,040 bytes. Its ZIP is about 30 MiB, and the base64 body
    // about 40 MiB.
    std::string zip = IncompressibleZip(40u << 20);
    std::string body = SendBody(zip, "T-MEMORY");
    // 96 << 20 = 100,663,296 bytes, passed to both services for their request and document size
    // options.
    std::vector<std::string> limits = {"--max-request", std::to_string(96u << 20), "--max-document",
                                       std::to_string(96u << 20)};
    Service a(receptor, folder / "memory-ours", limits);
    std::unique_ptr<Service> b;
    if (!baseline.empty()) {
        b.reset(new Service(baseline, folder / "memory-baseline", limits));
    }
    // One Client serves both services; each send is fresh, so no connection crosses from one
    // service to the other.
    Client client;
    std::vector<double> oursPeak, oursKept, theirsPeak;
    for (int i = 0; i < rounds; ++i) {
        MemoryFigure mine = MemoryOfSend(a, client, body);
        oursPeak.push_back(mine.peak);
        oursKept.push_back(mine.retained);
        if (b) {
            theirsPeak.push_back(MemoryOfSend(*b, client, body).peak);
        }
    }
    double size = static_cast<double>(zip.size());
    // The largest of the rounds, not the median. The list is never empty because main keeps rounds
    // at 1 or more.
    double peak = *std::max_element(oursPeak.begin(), oursPeak.end());
    PrintFigure("peak memory of one send / its ZIP size (largest of the rounds)", peak / 1048576,
                size / 1048576, peak / size, "MiB", "goal <= 2x");
    double kept = *std::max_element(oursKept.begin(), oursKept.end());
    PrintFigure("memory kept after a send / its ZIP size", kept / 1048576, size / 1048576,
                kept / size, "MiB", "memory returned");
    if (b) {
        double theirs = *std::max_element(theirsPeak.begin(), theirsPeak.end());
        PrintFigure("peak memory of one send, baseline build / its ZIP size", theirs / 1048576,
                    size / 1048576, theirs / size, "MiB", "before-figure");
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string receptor, baseline, only;
    int rounds = 3;
    // Options come in name-value pairs. A trailing name without a value is dropped, and unknown
    // names are ignored.
    for (int i = 1; i + 1 < argc; i += 2) {
        std::string name = argv[i];
        if (name == "--receptor") {
            receptor = argv[i + 1];
        } else if (name == "--baseline") {
            baseline = argv[i + 1];
        } else if (name == "--only") {
            only = argv[i + 1];
        } else if (name == "--rounds") {
            // A non-number gives atoi's 0, which becomes 1.
            rounds = std::max(1, std::atoi(argv[i + 1]));
        }
    }
    if (receptor.empty()) {
        std::fprintf(stderr,
                     "usage: %s --receptor BIN [--baseline BIN] [--rounds N] "
                     "[--only keepalive|throughput|memory|queries]\n",
                     argv[0]);
        return 2;
    }
    // With SIGPIPE ignored, writing to a closed socket or pipe returns an error instead of ending
    // the program.
    signal(SIGPIPE, SIG_IGN);
    // Runs before any thread creates a libcurl handle, as libcurl's global setup must.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // The process id keeps concurrent runs apart; each figure's service gets its own subfolder
    // here.
    fs::path folder =
        fs::temp_directory_path() / ("orvane-receptor-bench-" + std::to_string(getpid()));
    // An --only value that matches none of the four names runs nothing.
    if (only.empty() || only == "keepalive") {
        KeepAliveRatio(receptor, folder, rounds);
    }
    if (only.empty() || only == "throughput") {
        Throughput(receptor, baseline, folder, rounds);
    }
    if (only.empty() || only == "memory") {
        PeakMemory(receptor, baseline, folder, rounds);
    }
    if (only.empty() || only == "queries") {
        QueryCost(receptor, folder, rounds);
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
    curl_global_cleanup();
    return 0;
}
