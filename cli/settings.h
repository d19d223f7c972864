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

#include "orvane_installation.h"

namespace orvane::cli {

// The seventeen settings the component requires, in the order it checks
// them, and the keys the tool reads: the installation contract.
using orvane::kRequiredKeys;
constexpr const char* kServiceAddressKey = orvane::key::kServiceAddress;
constexpr const char* kDeviceNameKey = orvane::key::kDeviceName;
constexpr const char* kPathApplicationKey = orvane::key::kPathApplication;
constexpr const char* kPathAttachInKey = orvane::key::kPathAttachIn;
constexpr const char* kPathSourceInKey = orvane::key::kPathSourceIn;
constexpr const char* kProxyActiveKey = orvane::key::kProxyActive;
constexpr const char* kProxyAddressKey = orvane::key::kProxyAddress;
constexpr const char* kProxyPortKey = orvane::key::kProxyPort;
constexpr const char* kProxyUserKey = orvane::key::kProxyUser;
constexpr const char* kProxyPasswordKey = orvane::key::kProxyPassword;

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
