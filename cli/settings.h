// An installation's application.properties as the component reads it, for
// the checks and for making one from the template.
//
// The component's own reader is private to the controller library, so the
// reading rules are repeated here, and only for reading: a pair line holds
// an "=", the key is every byte before the first one and the value every
// byte after it (nothing trimmed, no escapes); the first line naming a key
// wins; CR LF and LF end lines; the byte 0x1A ends the input.
#pragma once

#include <map>
#include <string>

namespace orvane::cli {

// The seventeen settings the component requires, in the order it checks
// them. They are part of the system's contract, kept in step by hand with
// orvane::kRequiredKeys of the controller (controller/installation.h),
// which is not a public header.
extern const char* const kRequiredKeys[17];

constexpr const char kServiceAddressKey[] = "webservices.send";
constexpr const char kDeviceNameKey[] = "configuration.deviceName";
constexpr const char kPathApplicationKey[] = "configuration.pathApplication";
constexpr const char kPathAttachInKey[] = "configuration.pathAttachIn";
constexpr const char kPathSourceInKey[] = "configuration.pathSourceIn";
constexpr const char kProxyActiveKey[] = "proxy.active";
constexpr const char kProxyAddressKey[] = "proxy.address";
constexpr const char kProxyPortKey[] = "proxy.port";
constexpr const char kProxyUserKey[] = "proxy.user";
constexpr const char kProxyPasswordKey[] = "proxy.password";

class SettingsView {
  public:
    // The pairs of the text of a settings file.
    explicit SettingsView(const std::string& bytes);

    bool Has(const std::string& key) const { return pairs_.count(key) > 0; }
    // The value, or the empty text when the key is absent.
    std::string Value(const std::string& key) const;

  private:
    std::map<std::string, std::string> pairs_;
};

// The text of a settings file with the value of `key` replaced on the line
// that names it first; every other byte, line ends included, unchanged.
// False when no line names the key.
bool ReplaceValue(const std::string& bytes, const std::string& key, const std::string& value,
                  std::string* replaced);

}  // namespace orvane::cli
