// The service probe over libcurl, the library the SOAP module uses on every
// system (over Schannel on Windows).
#include <curl/curl.h>

#include "serviceprobe.h"

namespace orvane::cli {

namespace {

// A service description is small; more than this is not one.
constexpr size_t kMaxDescription = 4 << 20;
// kConnectSeconds limits making the connection; kCallSeconds limits the whole transfer, response
// included.
constexpr long kConnectSeconds = 10;
constexpr long kCallSeconds = 20;

// Write callback. Returning 0 instead of the byte count makes libcurl abort the transfer with a
// write error, so a body over 4 MiB ends as "cannot be reached".
size_t Collect(char* data, size_t size, size_t count, void* user) {
    std::string* body = static_cast<std::string*>(user);
    const size_t bytes = size * count;
    if (body->size() + bytes > kMaxDescription) {
        return 0;
    }
    body->append(data, bytes);
    return bytes;
}

}  // namespace

ServiceAnswer ProbeService(const ServiceTarget& target) {
    ServiceAnswer answer;
    // Global init and cleanup are paired inside each probe, and every return after a successful
    // init goes through curl_global_cleanup.
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) {
        answer.detail = "libcurl could not be initialised";
        return answer;
    }
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        curl_global_cleanup();
        answer.detail = "libcurl could not be initialised";
        return answer;
    }
    const std::string url =
        target.url + (target.url.find('?') == std::string::npos ? "?" : "&") + "wsdl";
    std::string body;
    // The error buffer starts empty, so a failure that leaves no text in it falls back to
    // curl_easy_strerror.
    char error[CURL_ERROR_SIZE] = "";
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    // Only http and https are allowed.
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Stops libcurl from using signals for its timeouts.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kCallSeconds);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error);
    // The module's TLS settings (modules/orvane_ws_receptor/transport_curl.cpp).
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    curl_easy_setopt(curl, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
    if (!target.caFile.empty()) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, target.caFile.c_str());
        // Clearing the CA path leaves the named file as the only source of authorities.
        curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
    }
    // As the SOAP module: the settings decide, the environment's proxy
    // variables do not; through a proxy, a tunnel.
    if (target.proxyActive) {
        // For example, "proxy.local" and "8080" make "proxy.local:8080".
        const std::string proxy = target.proxyAddress + ":" + target.proxyPort;
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.c_str());
        curl_easy_setopt(curl, CURLOPT_HTTPPROXYTUNNEL, 1L);
        if (!target.proxyUser.empty()) {
            curl_easy_setopt(curl, CURLOPT_PROXYUSERNAME, target.proxyUser.c_str());
            curl_easy_setopt(curl, CURLOPT_PROXYPASSWORD, target.proxyPassword.c_str());
        }
    } else {
        curl_easy_setopt(curl, CURLOPT_PROXY, "");
    }
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    // The status is read before curl_easy_cleanup frees the handle; when no response came, it
    // stays 0.
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_easy_cleanup(curl);
    curl_global_cleanup();

    if (result != CURLE_OK) {
        answer.detail = "it cannot be reached: " +
                        std::string(error[0] != '\0' ? error : curl_easy_strerror(result));
        return answer;
    }
    // Only 200 counts as an answer; a redirect or an error page is reported with its number.
    if (status != 200) {
        answer.detail = "it answers HTTP status " + std::to_string(status) +
                        " instead of its service description (is the path right?)";
        return answer;
    }
    // Any body that contains "definitions" anywhere is accepted as a service description.
    if (body.find("definitions") == std::string::npos) {
        answer.detail = "it answers, but not with a service description (WSDL)";
        return answer;
    }
    answer.answers = true;
    answer.detail = "it answers (its service description came back)";
    return answer;
}

}  // namespace orvane::cli
