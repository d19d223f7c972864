#include "sha1.h"

#include <cstdio>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define ORVANE_SHA1_X86 1
#endif

namespace orvane {

namespace {

const uint32_t kInitialState[5] = {0x67452301u, 0xEFCDAB89u, 0x98BADCFEu, 0x10325476u, 0xC3D2E1F0u};

inline uint32_t RotateLeft(uint32_t value, int bits) {
    return (value << bits) | (value >> (32 - bits));
}

inline uint32_t LoadBigEndian(const unsigned char* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) |
           uint32_t{bytes[3]};
}

// The block function of the standard, 80 rounds over a 16-word window of the
// message schedule.
void CompressPortable(uint32_t state[5], const unsigned char* blocks, size_t count) {
    for (; count > 0; --count, blocks += 64) {
        uint32_t w[16];
        for (int t = 0; t < 16; ++t) {
            w[t] = LoadBigEndian(blocks + 4 * t);
        }
        uint32_t a = state[0];
        uint32_t b = state[1];
        uint32_t c = state[2];
        uint32_t d = state[3];
        uint32_t e = state[4];
        for (int t = 0; t < 80; ++t) {
            if (t >= 16) {
                w[t & 15] =
                    RotateLeft(w[(t - 3) & 15] ^ w[(t - 8) & 15] ^ w[(t - 14) & 15] ^ w[t & 15], 1);
            }
            uint32_t f;
            uint32_t k;
            if (t < 20) {
                f = (b & c) | (~b & d);
                k = 0x5A827999u;
            } else if (t < 40) {
                f = b ^ c ^ d;
                k = 0x6ED9EBA1u;
            } else if (t < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8F1BBCDCu;
            } else {
                f = b ^ c ^ d;
                k = 0xCA62C1D6u;
            }
            uint32_t temp = RotateLeft(a, 5) + f + e + w[t & 15] + k;
            e = d;
            d = c;
            c = RotateLeft(b, 30);
            b = a;
            a = temp;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

#ifdef ORVANE_SHA1_X86
// The same block function on the x86 SHA extensions: each SHA1RNDS4 runs four
// rounds, SHA1NEXTE derives the next E from the A of four rounds before, and
// SHA1MSG1/SHA1MSG2 extend the message schedule four words at a time.
__attribute__((target("sha,sse4.1"))) void CompressCpu(uint32_t state[5],
                                                       const unsigned char* blocks, size_t count) {
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090A0B0C0D0E0FLL);
    __m128i abcd =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1B);
    __m128i e0 = _mm_set_epi32(static_cast<int>(state[4]), 0, 0, 0);
    for (; count > 0; --count, blocks += 64) {
        const __m128i abcdSaved = abcd;
        const __m128i eSaved = e0;
        __m128i w[4];
        for (int i = 0; i < 4; ++i) {
            w[i] = _mm_shuffle_epi8(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), byteSwap);
        }
        // Rounds 0-3 take E from the chaining value; every later group of four
        // takes it from the A of the group before the previous one.
        __m128i before = abcd;
        abcd = _mm_sha1rnds4_epu32(abcd, _mm_add_epi32(e0, w[0]), 0);
#pragma GCC unroll 19
        for (int group = 1; group < 20; ++group) {
            __m128i& words = w[group & 3];
            if (group >= 4) {
                words =
                    _mm_sha1msg2_epu32(_mm_xor_si128(_mm_sha1msg1_epu32(words, w[(group + 1) & 3]),
                                                     w[(group + 2) & 3]),
                                       w[(group + 3) & 3]);
            }
            const __m128i e = _mm_sha1nexte_epu32(before, words);
            before = abcd;
            switch (group / 5) {
                case 0:
                    abcd = _mm_sha1rnds4_epu32(abcd, e, 0);
                    break;
                case 1:
                    abcd = _mm_sha1rnds4_epu32(abcd, e, 1);
                    break;
                case 2:
                    abcd = _mm_sha1rnds4_epu32(abcd, e, 2);
                    break;
                default:
                    abcd = _mm_sha1rnds4_epu32(abcd, e, 3);
                    break;
            }
        }
        e0 = _mm_sha1nexte_epu32(before, eSaved);
        abcd = _mm_add_epi32(abcd, abcdSaved);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1B));
    state[4] = static_cast<uint32_t>(_mm_extract_epi32(e0, 3));
}
#endif

}  // namespace

bool Sha1::CpuHasShaInstructions() {
#ifdef ORVANE_SHA1_X86
    // CPUID leaf 1: SSE4.1 in ECX bit 19; leaf 7: SHA in EBX bit 29. Asked
    // directly, since not every compiler knows "sha" as a feature name.
    static const bool has = [] {
        unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || (ecx & (1u << 19)) == 0) {
            return false;
        }
        return __get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) != 0 && (ebx & (1u << 29)) != 0;
    }();
    return has;
#else
    return false;
#endif
}

Sha1::Sha1(Engine engine) : useCpu_(engine == Engine::Fastest && CpuHasShaInstructions()) {
    Reset();
}

void Sha1::Reset() {
    std::memcpy(state_, kInitialState, sizeof(state_));
    lengthBits_ = 0;
    blockUsed_ = 0;
    computed_ = false;
    corrupted_ = false;
}

void Sha1::ProcessBlocks(const unsigned char* blocks, size_t count) {
#ifdef ORVANE_SHA1_X86
    if (useCpu_) {
        CompressCpu(state_, blocks, count);
        return;
    }
#endif
    CompressPortable(state_, blocks, count);
}

void Sha1::Input(const unsigned char* bytes, size_t length) {
    if (length == 0 || corrupted_) {
        return;
    }
    // The message length is counted in bits in 64 bits; a message that would
    // not fit, or bytes fed after the result was taken, spoil the digest.
    if (computed_ || bytes == nullptr || length > (UINT64_MAX - lengthBits_) / 8) {
        corrupted_ = true;
        return;
    }
    lengthBits_ += static_cast<uint64_t>(length) * 8;

    if (blockUsed_ > 0) {
        size_t take = sizeof(block_) - blockUsed_;
        if (take > length) {
            take = length;
        }
        std::memcpy(block_ + blockUsed_, bytes, take);
        blockUsed_ += take;
        bytes += take;
        length -= take;
        if (blockUsed_ < sizeof(block_)) {
            return;
        }
        ProcessBlocks(block_, 1);
        blockUsed_ = 0;
    }
    const size_t whole = length / sizeof(block_);
    if (whole > 0) {
        ProcessBlocks(bytes, whole);
        bytes += whole * sizeof(block_);
        length -= whole * sizeof(block_);
    }
    std::memcpy(block_, bytes, length);
    blockUsed_ = length;
}

bool Sha1::Result(uint32_t digest[5]) {
    if (corrupted_) {
        return false;
    }
    if (!computed_) {
        // Pad with one 1 bit and zeros up to 8 bytes short of a block, then
        // the message length in bits, most significant byte first.
        block_[blockUsed_++] = 0x80;
        if (blockUsed_ > sizeof(block_) - 8) {
            std::memset(block_ + blockUsed_, 0, sizeof(block_) - blockUsed_);
            ProcessBlocks(block_, 1);
            blockUsed_ = 0;
        }
        std::memset(block_ + blockUsed_, 0, sizeof(block_) - 8 - blockUsed_);
        for (int i = 0; i < 8; ++i) {
            block_[56 + i] = static_cast<unsigned char>(lengthBits_ >> (56 - 8 * i));
        }
        ProcessBlocks(block_, 1);
        std::memset(block_, 0, sizeof(block_));
        blockUsed_ = 0;
        computed_ = true;
    }
    std::memcpy(digest, state_, sizeof(state_));
    return true;
}

void Sha1Text(const uint32_t digest[5], char text[kSha1TextSize]) {
    std::snprintf(text, kSha1TextSize, "%08X %08X %08X %08X %08X", digest[0], digest[1], digest[2],
                  digest[3], digest[4]);
}

}  // namespace orvane
