// Text between the ANSI code page and UTF-16, in tracked strings: the
// conversion itself is the shared library's, one implementation per system.
#include "ansicodepage.h"
#include "platform.h"

namespace orvane {
namespace platform {

U16String AnsiToUtf16(std::string_view text) {
    const std::u16string wide = shared::AnsiToUtf16(text);
    return U16String(wide.data(), wide.size());
}

String Utf16ToAnsi(std::u16string_view text) {
    const std::string bytes = shared::Utf16ToAnsi(text);
    return String(bytes.data(), bytes.size());
}

}  // namespace platform
}  // namespace orvane
