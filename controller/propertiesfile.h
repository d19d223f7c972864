// A settings file of "key=value" lines held as a map ordered by key bytes.
//
// Reading: a line is a pair when it holds an "="; the key is everything
// before the first "=", the value everything after it, untrimmed and
// unescaped. Lines without "=" are ignored; the first line naming a key wins.
// CR LF and LF end lines; the byte 0x1A ends the input.
// Writing: a fixed four-line header, then every pair in key order, CR LF
// line ends. Not bound to a path; not thread-safe (one owner at a time).
#pragma once

#include <map>
#include <string>

namespace orvane {

class PropertiesFile {
  public:
    PropertiesFile() = default;
    virtual ~PropertiesFile() = default;

    // Merges the file's pairs into the map (present keys keep their value).
    // False, with the map unchanged, when the file cannot be opened; false
    // too when a read fails before the end (the map may then hold part of
    // the file): a file that was not read whole must never be saved over.
    bool Load(const std::string& path);
    // True with the value copied out when the key is present; otherwise false
    // and `value` untouched.
    bool GetValue(const std::string& key, std::string& value) const;
    // Adds the pair when the key is absent; a present key keeps its value.
    void SetValue(const std::string& key, const std::string& value);
    bool RemoveKey(const std::string& key);
    // Replaces the file whole, atomically: a failed write leaves the former
    // file as it was. False when the file could not be written.
    bool Save(const std::string& path) const;

    const std::map<std::string, std::string>& Pairs() const { return pairs_; }

  private:
    std::map<std::string, std::string> pairs_;  // char_traits order: unsigned bytes
};

}  // namespace orvane
