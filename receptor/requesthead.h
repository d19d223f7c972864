// A first, lenient look at the raw head of an HTTP request (request line and
// header lines, up to the empty line), for what the connection driver must
// know before a worker takes the request: how much body to wait for, and how
// long to hold it. The HTTP library reads the head again, strictly.
#ifndef ORVANE_RECEPTOR_REQUESTHEAD_H
#define ORVANE_RECEPTOR_REQUESTHEAD_H

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace receptor {

// True when the two texts differ only in the case of ASCII letters, as
// HTTP's header names and tokens (such as "chunked") are compared.
bool SameNoCase(std::string_view a, std::string_view b);

class RequestHead {
  public:
    // Reads a head that ends with an empty line. False when it has no
    // request line.
    bool Parse(std::string_view head);

    const std::string& method() const { return method_; }
    const std::string& path() const { return path_; }  // the target without its query
    // The first header of that name (any case), trimmed; none when absent.
    std::optional<std::string> Header(std::string_view name) const;

    // The body announced by Content-Length, when that is all there is to
    // know (no Transfer-Encoding, a plain decimal number).
    std::optional<unsigned long long> ContentLength() const;
    bool ExpectsContinue() const;

  private:
    std::string method_;
    std::string path_;
    std::vector<std::pair<std::string, std::string>> headers_;
};

}  // namespace receptor

#endif  // ORVANE_RECEPTOR_REQUESTHEAD_H
