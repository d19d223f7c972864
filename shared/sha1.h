// SHA-1 message digest (FIPS 180-1).
//
// Feed bytes with Input, take the five result words with Result. Feeding
// after the result was taken, or past a message of 2^64 - 1 bits, corrupts
// the engine until the next Reset. Uses the CPU's SHA instructions where
// present. One instance per digest at a time; not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

namespace orvane {

class Sha1 {
  public:
    // Which block function the engine runs. Both give the same digest; the
    // portable one exists on every CPU and lets the two be compared.
    enum class Engine { Fastest, Portable };

    explicit Sha1(Engine engine = Engine::Fastest);

    void Reset();
    // Feeding no bytes changes nothing, even after the result was taken.
    void Input(const unsigned char* bytes, size_t length);
    void Input(unsigned char byte) { Input(&byte, 1); }
    // False when the engine is corrupted; otherwise completes the message on
    // the first call and copies the five result words out.
    bool Result(uint32_t digest[5]);

    // True when this CPU offers the SHA instructions that Engine::Fastest uses.
    static bool CpuHasShaInstructions();

  private:
    friend class Sha1TestAccess;  // sets the message length near its limit

    void ProcessBlocks(const unsigned char* blocks, size_t count);

    uint32_t state_[5];
    uint64_t lengthBits_;
    unsigned char block_[64];
    size_t blockUsed_;
    bool computed_;
    bool corrupted_;
    bool useCpu_;
};

// The digest as the seal's signature line and the installation check spell
// it: five words of eight upper-case hexadecimal digits, separated by one
// space (44 characters and a NUL).
constexpr size_t kSha1TextSize = 45;
void Sha1Text(const uint32_t digest[5], char text[kSha1TextSize]);

}  // namespace orvane
