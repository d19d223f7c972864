// The transport with libcurl, on every system. TLS is libcurl's backend:
// OpenSSL on Linux, Schannel on Windows (both check the certificate and the
// host name, against the system's authorities or the private authority file).
#include <curl/curl.h>

#include "system.h"
#include "transport.h"

namespace orvane_ws_receptor {

namespace {

// What the callbacks learn during one transfer.
struct Transfer {
    BodySource* body = nullptr;
    bool bodyFailed = false;
    std::string* answer = nullptr;
    uint64_t maxAnswerBytes = 0;
    bool answerTooLarge = false;
};

size_t ReadBody(char* buffer, size_t size, size_t count, void* target) {
    Transfer* transfer = static_cast<Transfer*>(target);
    size_t copied = 0;
    if (!transfer->body->Read(buffer, size * count, &copied)) {
        transfer->bodyFailed = true;
        return CURL_READFUNC_ABORT;
    }
    return copied;
}

size_t Collect(char* data, size_t size, size_t count, void* target) {
    Transfer* transfer = static_cast<Transfer*>(target);
    size_t bytes = size * count;
    if (transfer->answer->size() + bytes > transfer->maxAnswerBytes) {
        transfer->answerTooLarge = true;
        return 0;  // makes libcurl stop with a write error
    }
    transfer->answer->append(data, bytes);
    return bytes;
}

// Why a transfer that did not complete ended, from what libcurl tells.
HttpOutcome FailedOutcome(CURL* curl, const Transfer& transfer, bool throughProxy) {
    if (transfer.bodyFailed) {
        return HttpOutcome::kBodyFailed;
    }
    if (transfer.answerTooLarge) {
        return HttpOutcome::kAnswerTooLarge;
    }
    // The proxy's answer to CONNECT: the tunnel was refused before any of
    // the request left. Some proxies (tinyproxy) answer wrong credentials
    // with 401 rather than 407, and close at once.
    long connectCode = 0;
    curl_easy_getinfo(curl, CURLINFO_HTTP_CONNECTCODE, &connectCode);
    if (throughProxy && (connectCode == 407 || connectCode == 401)) {
        return HttpOutcome::kProxyRefused;
    }
    // Until the last byte of the body has left, the service cannot hold the
    // whole request; after it, the service may have taken it in.
    curl_off_t uploaded = 0;
    curl_easy_getinfo(curl, CURLINFO_SIZE_UPLOAD_T, &uploaded);
    return static_cast<uint64_t>(uploaded) >= transfer.body->Size() ? HttpOutcome::kAnswerLost
                                                                    : HttpOutcome::kNotSent;
}

// libcurl's process-wide state for one call. On Windows the module carries
// its own libcurl and is unloaded after every call: what a call sets up
// (Winsock, the TLS provider) is given back before that.
class CurlGlobal {
  public:
    CurlGlobal() : ready_(curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {}
    ~CurlGlobal() {
        if (ready_) {
            curl_global_cleanup();
        }
    }
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
    bool ready() const { return ready_; }

  private:
    bool ready_;
};

// A name lookup that the time limits cut short goes on in a thread of
// libcurl's threaded resolver, which is left to end by itself.
bool LookupLeftRunning(CURL* curl, CURLcode code) {
    curl_off_t lookup = 0;
    curl_easy_getinfo(curl, CURLINFO_NAMELOOKUP_TIME_T, &lookup);
    return code == CURLE_OPERATION_TIMEDOUT && lookup == 0;
}

}  // namespace

HttpResult PostSoap(const HttpRequest& request) {
    HttpResult result;
    CurlGlobal global;
    CURL* curl = global.ready() ? curl_easy_init() : nullptr;
    if (curl == nullptr) {
        result.error = "libcurl no disponible";
        return result;
    }
    Transfer transfer;
    transfer.body = request.body;
    transfer.answer = &result.body;
    transfer.maxAnswerBytes = request.maxAnswerBytes;
    char errorText[CURL_ERROR_SIZE] = "";
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("Content-Type: " + request.contentType).c_str());
    headers = curl_slist_append(headers, ("SOAPAction: \"" + request.soapAction + "\"").c_str());
    headers = curl_slist_append(headers, "Expect:");
    if (request.contentType.rfind("multipart/related", 0) == 0) {
        headers = curl_slist_append(headers, "MIME-Version: 1.0");
    }
    curl_easy_setopt(curl, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // The body is read as it is sent; its known size makes a Content-Length
    // (no chunked encoding).
    curl_easy_setopt(curl, CURLOPT_READFUNCTION, ReadBody);
    curl_easy_setopt(curl, CURLOPT_READDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE,
                     static_cast<curl_off_t>(request.body->Size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(request.connectSeconds));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(request.callSeconds));
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    // Schannel also checks whether a certificate was revoked; an authority
    // that publishes no revocation list (a private one, as a rule) or whose
    // list cannot be reached does not fail the call. OpenSSL checks no
    // revocation and ignores the option.
    curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
    // A service whose certificate comes from a private authority is trusted
    // through that authority's certificate, placed beside the module (never
    // one of the working folder, when the module's folder is unknown), and
    // then through it alone: also not through the folder of authorities
    // that Debian's libcurl reads besides its file (Schannel's check with
    // the file trusts nothing else either).
    const std::string folder = ModuleFolder();
    const std::string privateCa = JoinPath(folder, kPrivateCaFile);
    if (!folder.empty() && IsRegularFile(privateCa)) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, privateCa.c_str());
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    }
    const ProxySettings& proxy = request.proxy;
    if (proxy.active) {
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.address.c_str());
        const bool secure = request.url.compare(0, 8, "https://") == 0;
        curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, secure || request.tunnelHttp ? 1L : 0L);
        if (proxy.port > 0) {
            curl_easy_setopt(curl, CURLOPT_PROXYPORT, static_cast<long>(proxy.port));
        }
        if (!proxy.user.empty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, proxy.user.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, proxy.password.c_str());
        }
    } else {
        // The settings decide: proxy variables of the environment do not.
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    }
    CURLcode code = curl_easy_perform(curl);
    if (code == CURLE_OK) {
        result.outcome = HttpOutcome::kAnswered;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    } else {
        result.outcome = FailedOutcome(curl, transfer, proxy.active);
        result.error = transfer.bodyFailed    ? request.body->Error()
                       : errorText[0] != '\0' ? errorText
                                              : curl_easy_strerror(code);
        result.body.clear();
        if (LookupLeftRunning(curl, code)) {
            StayLoaded();
        }
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

}  // namespace orvane_ws_receptor
