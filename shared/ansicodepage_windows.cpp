// The system's ANSI code page (CP_ACP), as the "A" functions use it.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <climits>

#include "ansicodepage.h"

namespace orvane::shared {

// The casts below pass char16_t buffers to the wide-character API as wchar_t, which is sound only
// because both are 16-bit UTF-16 units.
static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide characters are UTF-16 units");

std::u16string AnsiToUtf16(std::string_view text) {
    // The API takes its length as an int, so longer texts cannot be passed; those and empty texts
    // both give an empty result.
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) {
        return std::u16string();
    }
    const int length = static_cast<int>(text.size());
    // The first call, with no buffer, only asks how many UTF-16 units the text needs; zero or less
    // means the conversion failed.
    int units = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    if (units <= 0) {
        return std::u16string();
    }
    std::u16string out(static_cast<size_t>(units), u'\0');
    // The second call fills the buffer sized by the first; with an explicit length, no terminating
    // NUL is written.
    MultiByteToWideChar(CP_ACP, 0, text.data(), length, reinterpret_cast<wchar_t*>(&out[0]), units);
    return out;
}

std::string Utf16ToAnsi(std::u16string_view text) {
    if (text.empty() || text.size() > static_cast<size_t>(INT_MAX)) {
        return std::string();
    }
    const wchar_t* wide = reinterpret_cast<const wchar_t*>(text.data());
    const int length = static_cast<int>(text.size());
    // The same two passes: a size query, then the conversion into a buffer of exactly that size.
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide, length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) {
        return std::string();
    }
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_ACP, 0, wide, length, &out[0], bytes, nullptr, nullptr);
    return out;
}

}  // namespace orvane::shared
