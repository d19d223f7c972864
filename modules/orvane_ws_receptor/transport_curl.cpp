// The transport with libcurl, for Linux and the other POSIX systems.
#include <curl/curl.h>
#include <dlfcn.h>

#include <filesystem>

#include "transport.h"

namespace orvane_ws_receptor {

namespace {

// The folder that holds this module's file (an installation keeps its
// modules there), or the empty text when the system cannot tell.
std::string ModuleFolder() {
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&ModuleFolder), &info) == 0 || info.dli_fname == nullptr) {
        return std::string();
    }
    std::string path = info.dli_fname;
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

const long kConnectTimeoutSeconds = 20;
const long kTotalTimeoutSeconds = 180;

size_t Collect(char* data, size_t size, size_t count, void* target) {
    std::string* body = static_cast<std::string*>(target);
    size_t bytes = size * count;
    if (body->size() + bytes > kMaxAnswerBytes) {
        return 0;  // makes libcurl stop with a write error
    }
    body->append(data, bytes);
    return bytes;
}

}  // namespace

HttpResult PostSoap(const std::string& url, const std::string& soapAction,
                    const std::string& contentType, const std::string& body,
                    const ProxySettings& proxy) {
    HttpResult result;
    CURL* curl = curl_easy_init();
    if (curl == nullptr) {
        result.error = "libcurl no disponible";
        return result;
    }
    char errorText[CURL_ERROR_SIZE] = "";
    curl_slist* headers = nullptr;
    headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
    headers = curl_slist_append(headers, ("SOAPAction: \"" + soapAction + "\"").c_str());
    headers = curl_slist_append(headers, "Expect:");
    if (contentType.rfind("multipart/related", 0) == 0) {
        headers = curl_slist_append(headers, "MIME-Version: 1.0");
    }
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &result.body);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, kTotalTimeoutSeconds);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // A service whose certificate comes from a private authority is trusted
    // through that authority's certificate, placed beside the module.
    std::error_code ignored;
    const std::string privateCa = ModuleFolder() + "/" + kPrivateCaFile;
    if (std::filesystem::is_regular_file(privateCa, ignored)) {
        curl_easy_setopt(curl, CURLOPT_CAINFO, privateCa.c_str());
    }
    if (proxy.active) {
        curl_easy_setopt(curl, CURLOPT_PROXY, proxy.address.c_str());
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
        result.transferred = true;
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
    } else {
        result.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(code);
    }
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result;
}

}  // namespace orvane_ws_receptor
