/*
 * Turns the command line into an Options value and holds the --help text. ParseOptions reads the
 * arguments left to right and accepts both '--name value' and '--name=value'. It checks each
 * numeric value against its range through ParseCount and hands --fault text to ParseFaultPlan.
 * After the loop it enforces the options that depend on each other, and every option left out
 * keeps its default from Options.
 */
#include "options.h"

#include <cstdlib>

namespace receptor {

namespace {

// Takes plain decimal digits only, 1 to 12 of them, so strtoull cannot overflow and signs, spaces
// or hex are refused; both bounds are inclusive. Example: '65536' against a high of 65535 fails,
// while '0' against a low of 0 passes.
bool ParseCount(const std::string& text, unsigned long long low, unsigned long long high,
                unsigned long long* value) {
    if (text.empty() || text.size() > 12 ||
        text.find_first_not_of("0123456789") != std::string::npos) {
        return false;
    }
    *value = std::strtoull(text.c_str(), nullptr, 10);
    return *value >= low && *value <= high;
}

}  // namespace

// Returns a raw string literal, so the pointer stays valid for the whole run and needs no freeing.
const char* HelpText() {
    return R"(Usage: orvane-receptor --users FILE [options]

A local receptor SOAP service for development, demonstrations and tests. It
listens on 127.0.0.1 only, at the endpoint /ol-ad-tobrisa-ws/ReceptorService.htm:
GET <endpoint>?wsdl answers the service description (config/ReceptorService.wsdl
with its address set to this service), POST takes SOAP 1.1 requests (text/xml,
or an MTOM package as multipart/related). config/ReceptorService.md documents
the messages and every code.

Options:
  --users FILE        users file (required): one user per line as
                      ruc:usuario:password, ruc 11 characters, usuario 8,
                      password not empty (all after the second ':'); blank lines
                      and lines starting with '#' are ignored. Read once at start.
                      receptor/users.example.txt holds a demo user.
  --port N            TCP port on 127.0.0.1 (default 18080); 0 picks a free one.
                      Once listening, the port is printed as one line on
                      standard output (nothing else is printed there).
  --data DIR          data folder for accepted sends (default ./receptor-data):
                      one folder per send, named by its acknowledgement identity,
                      with acuse.xml and archivo.zip. Created when missing.
  --cert FILE         PEM certificate: serve HTTPS instead of HTTP (needs --key)
  --key FILE          PEM private key of the certificate
  --max-request N     largest HTTP request body in bytes (default 16777216);
                      a larger one, with or without chunks, is refused with
                      HTTP 413 before it is buffered
  --max-document N    largest XML document inside a ZIP file, in bytes once
                      unpacked (default 33554432); a larger one is rejected
                      with code 0306
  --header-timeout MS a request's line and headers must arrive whole within
                      MS milliseconds of its first byte (of the connection's
                      opening for its first request), or the connection is
                      closed (default 10000)
  --body-timeout MS   a request's body must arrive within MS milliseconds of
                      its headers, and the client must take the answer within
                      as long again (default 30000)
  --idle-timeout MS   a kept-alive connection without a new request is closed
                      after MS milliseconds (default 5000)
  --max-connections N open connections kept at most (default 512); past it the
                      one that has waited longest for a request's headers is
                      closed
  --workers N         requests answered at the same time (default 8); a
                      client slow with its headers (or with a body of up to
                      1 MiB), an idle connection or an injected delay holds
                      none of them
  --fault PLAN        inject faults into every SOAP request of this run
  --allow-fault-header
                      honour the X-Orvane-Fault request header (for client
                      tests); without it a request carrying the header is
                      refused with HTTP 403
  --help              this text

Fault plans (--fault, or per request the HTTP header X-Orvane-Fault when
--allow-fault-header is given, which wins over --fault; "none" switches a
run's plan off for one request; a bad header is answered with HTTP 400).
Delays hold the request without taking a worker. A plan is a comma-separated
list of:
  delay=MS    wait MS milliseconds (0..600000) before anything else
  status=N    answer HTTP status N (200..599) with a short text body;
              the request is not processed
  malformed   answer HTTP 200, text/xml, with a body that is not well-formed
              XML; the request is not processed
  drop        close the connection without any answer; not processed
  truncated   process the request, then send the answer's headers and only
              the first half of its body, and close
  big-ack     an accepted send's acknowledgement is padded past 131071
              characters (and stored so)
  none        nothing
At most one of status, malformed, drop and truncated. Plans apply to POST
requests only; the WSDL is always served as it is.

Standard error gets one line per request: peer, method, target, HTTP status,
operation, result (code, acknowledgement identity or response file) and fault
plan. SIGINT and SIGTERM stop the service cleanly (exit status 0); a bad
command line or a failure to start gives exit status 2 or 1.

Example:
  orvane-receptor --users receptor/users.example.txt --data /tmp/receptor-data
)";
}

// Fields not named on the command line keep their Options defaults; on failure, fields set before
// the bad argument stay changed.
bool ParseOptions(int argc, char** argv, Options* options, std::string* error) {
    for (int i = 1; i < argc; ++i) {
        std::string name = argv[i];
        std::string value;
        bool hasValue = false;
        size_t equals = name.find('=');
        // Only arguments starting with '--' are split, and at the first '=', so '--data=a=b' gives
        // the value 'a=b'.
        if (name.compare(0, 2, "--") == 0 && equals != std::string::npos) {
            value = name.substr(equals + 1);
            name = name.substr(0, equals);
            hasValue = true;
        }
        // Help is only recorded and parsing goes on, so a bad option after --help still fails.
        if (name == "--help" || name == "-h") {
            options->help = true;
            continue;
        }
        // The only flag that takes no value; written as '--allow-fault-header=x' it falls through
        // and is reported as unknown.
        if (name == "--allow-fault-header" && !hasValue) {
            options->allowFaultHeader = true;
            continue;
        }
        bool known = name == "--users" || name == "--port" || name == "--data" ||
                     name == "--cert" || name == "--key" || name == "--max-request" ||
                     name == "--max-document" || name == "--fault" || name == "--header-timeout" ||
                     name == "--body-timeout" || name == "--idle-timeout" ||
                     name == "--max-connections" || name == "--workers";
        if (!known) {
            *error = "unknown option " + name;
            return false;
        }
        // The next argument is taken as the value whatever it looks like, so '--users --port' sets
        // the users file to '--port'.
        if (!hasValue) {
            if (i + 1 >= argc) {
                *error = name + " needs a value";
                return false;
            }
            value = argv[++i];
        }
        // Any option other than --fault that is given twice keeps its last value, because each
        // branch overwrites its field.
        unsigned long long number = 0;
        if (name == "--users") {
            options->users = value;
        } else if (name == "--data") {
            options->data = value;
        } else if (name == "--cert") {
            options->certificate = value;
        } else if (name == "--key") {
            options->key = value;
        } else if (name == "--port") {
            if (!ParseCount(value, 0, 65535, &number)) {
                *error = "--port takes a number from 0 to 65535";
                return false;
            }
            // The range check above keeps this cast to int exact.
            options->port = static_cast<int>(number);
        } else if (name == "--max-request" || name == "--max-document") {
            // 1ull << 31 is 2147483648, the upper bound quoted in the message.
            if (!ParseCount(value, 1024, 1ull << 31, &number)) {
                *error = name + " takes a number of bytes from 1024 to 2147483648";
                return false;
            }
            (name == "--max-request" ? options->maxRequest : options->maxDocument) =
                static_cast<size_t>(number);
        } else if (name == "--header-timeout" || name == "--body-timeout" ||
                   name == "--idle-timeout") {
            // One check covers all three timeouts: from 10 ms up to one hour.
            if (!ParseCount(value, 10, 3600000, &number)) {
                *error = name + " takes milliseconds from 10 to 3600000";
                return false;
            }
            (name == "--header-timeout" ? options->headerTimeoutMs
             : name == "--body-timeout" ? options->bodyTimeoutMs
                                        : options->idleTimeoutMs) = static_cast<int>(number);
        } else if (name == "--max-connections") {
            if (!ParseCount(value, 16, 100000, &number)) {
                *error = "--max-connections takes a number from 16 to 100000";
                return false;
            }
            options->maxConnections = static_cast<size_t>(number);
        } else if (name == "--workers") {
            if (!ParseCount(value, 1, 256, &number)) {
                *error = "--workers takes a number from 1 to 256";
                return false;
            }
            options->workers = static_cast<int>(number);
        } else if (!ParseFaultPlan(value, &options->fault, error)) {
            *error = "--fault: " + *error;
            return false;
        }
    }
    // With help set, the required and paired checks are skipped, so '--help' alone succeeds.
    if (options->help) {
        return true;
    }
    // --users has no default, so an empty path means it was never given or was given as empty
    // text.
    if (options->users.empty()) {
        *error = "--users FILE is required";
        return false;
    }
    // Giving exactly one of the two is an error; giving neither means plain HTTP and giving both
    // means HTTPS.
    if (options->certificate.empty() != options->key.empty()) {
        *error = "--cert and --key go together";
        return false;
    }
    return true;
}

}  // namespace receptor
