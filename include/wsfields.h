// Reading and writing the text fields of the records in wsrecords.h, for the
// C++ code on both sides of the boundary (the controller and the modules).
// A field holds at most its size minus one bytes and a terminator.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

namespace orvane {

// Copies `text` into the field; false, with the field untouched, when it
// does not fit with its terminator. For values that must arrive whole.
template <size_t N>
bool PutField(char (&field)[N], std::string_view text) {
    if (text.size() >= N) {
        return false;
    }
    std::memcpy(field, text.data(), text.size());
    field[text.size()] = '\0';
    return true;
}

// Copies as much of `text` as fits. For messages, where a cut text is
// better than none.
template <size_t N>
void PutFieldCut(char (&field)[N], std::string_view text) {
    size_t length = text.size() < N - 1 ? text.size() : N - 1;
    std::memcpy(field, text.data(), length);
    field[length] = '\0';
}

// The text of a field, even when the other side left no terminator.
template <size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// The same, as a view into the field (no copy).
template <size_t N>
std::string_view FieldView(const char (&field)[N]) {
    return std::string_view(field, strnlen(field, N));
}

}  // namespace orvane
