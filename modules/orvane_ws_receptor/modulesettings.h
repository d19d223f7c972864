// The module's time and size limits. Each is a documented constant that a
// small settings file beside the module, "orvane_ws_receptor.properties"
// (key=value lines, '#' comments), may change for one installation.
#pragma once

#include <cstdint>
#include <string>

namespace orvane_ws_receptor {

constexpr const char kSettingsFile[] = "orvane_ws_receptor.properties";

struct ModuleSettings {
    // Seconds to make the connection (through the proxy, TLS included).
    uint64_t connectSeconds = 20;
    // Seconds for the whole call, from connecting to the last answer byte.
    uint64_t callSeconds = 180;
    // Largest ZIP file sent. It is read in blocks while it is sent, so the
    // limit guards the service, not the client's memory.
    uint64_t zipBytes = uint64_t{32} << 20;
    // Largest answer body accepted: answers are held whole to be read.
    uint64_t answerBytes = uint64_t{64} << 20;
    // 1: through a proxy, plain HTTP also travels in a tunnel (CONNECT), so
    // that a refusal of the proxy is told apart from the service's answer.
    // 0: plain HTTP goes to the proxy as a proxy request, for proxies that
    // allow CONNECT only to TLS ports (HTTPS always tunnels).
    uint64_t tunnelHttp = 1;
};

// Applies the settings of a file's text to `settings`. False, with `error`
// naming the line, for an unknown key or a value outside its range: a
// limit someone set is never silently ignored.
bool ParseModuleSettings(const std::string& text, ModuleSettings* settings, std::string* error);

}  // namespace orvane_ws_receptor
