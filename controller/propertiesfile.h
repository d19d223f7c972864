// A settings file of "key=value" lines held as a map ordered by key bytes.
//
// Reading: a line is a pair when it holds an "="; the key is everything
// before the first "=", the value everything after it, untrimmed and
// unescaped. Lines without "=" are ignored; the first line naming a key wins.
// CR LF and LF end lines; the byte 0x1A ends the input.
// Writing: a fixed four-line header, then every pair in key order, CR LF
// line ends. Not bound to a path; not thread-safe (one owner at a time).
#pragma once

#include <string_view>

#include "trackedmemory.h"

namespace orvane {

class PropertiesFile : public TrackedObject {
  public:
    PropertiesFile() = default;
    virtual ~PropertiesFile() = default;

    // Merges the file's pairs into the map (present keys keep their value).
    // False, with the map unchanged, when the file cannot be opened; false
    // too when a read fails before the end (the map may then hold part of
    // the file): a file that was not read whole must never be saved over.
    bool Load(std::string_view path);
    // True with the value copied out when the key is present; otherwise false
    // and `value` untouched.
    bool GetValue(std::string_view key, String& value) const;
    // Adds the pair when the key is absent; a present key keeps its value.
    void SetValue(std::string_view key, std::string_view value);
    bool RemoveKey(std::string_view key);
    // Replaces the file whole, atomically: a failed write leaves the former
    // file as it was. False when the file could not be written.
    bool Save(std::string_view path) const;

    const Map<String, String>& Pairs() const { return pairs_; }

  private:
    Map<String, String> pairs_;  // char_traits order: unsigned bytes
};

}  // namespace orvane
