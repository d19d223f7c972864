/*
 * Each Sha1 method here has no effect; Result always returns false, writing nothing.
 */
#include "sha1.h"
// Being written.
namespace orvane {
void Sha1::Reset() {}
void Sha1::Input(const unsigned char*, size_t) {}
bool Sha1::Result(uint32_t*) {
    return false;
}
void Sha1::ProcessBlocks(const unsigned char*, size_t) {}
}  // namespace orvane
