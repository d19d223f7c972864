// Helpers shared by the test programs: temporary folders and whole-file I/O.
#pragma once

#include <cstdint>
#include <string>

namespace orvane_test {

// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);
// Runs a shell command and returns its standard output.
std::string RunCommand(const std::string& command);
// Sets a file's last-write time to `secondsAgo` before now.
void AgeFile(const std::string& path, int64_t secondsAgo);

}  // namespace orvane_test
