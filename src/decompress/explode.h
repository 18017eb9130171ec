// Explode: decompression of method 6 (implode): a sliding window with
// Shannon-Fano coded lengths and distances and, optionally, coded literals.
#ifndef TOVIK_DECOMPRESS_EXPLODE_H_
#define TOVIK_DECOMPRESS_EXPLODE_H_

#include "decompress/decompress_state.h"

namespace tovik {

// Decompresses the entry the state was started for; the variant comes from
// the general purpose flags (bit 1: 8 KiB dictionary, bit 2: three trees).
// A bad code-length list or a tree that cannot be built ends the entry with
// no output; an invalid code ends it after a flush of what was handed over.
// Exceptions of the refill and the flush pass through.
void Explode(DecompressState& state);

}  // namespace tovik

#endif  // TOVIK_DECOMPRESS_EXPLODE_H_
