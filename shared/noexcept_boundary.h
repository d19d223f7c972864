// The guard at every C boundary of the system (the controller's exported
// class, the modules' entry points): no exception may cross it, since the
// callers are C, COM and hosts built with other compilers. Failures become
// the boundary's own result codes instead.
#pragma once

namespace orvane::shared {

// Returns body(); when it throws (memory exhausted, above all), returns
// fallback() instead. The fallback must not throw: it writes fixed texts
// into buffers the caller owns.
template <typename Body, typename Fallback>
auto CallContained(Body&& body, Fallback&& fallback) noexcept -> decltype(body()) {
    try {
        return body();
    } catch (...) {
        return fallback();
    }
}

}  // namespace orvane::shared
