// Unreduce: decompression of methods 2 to 5 (reduce with compression
// factors 1 to 4): follower-set coded bytes feeding a run-length and
// back-reference layer with the escape byte 144.
#ifndef TOVIK_DECOMPRESS_UNREDUCE_H_
#define TOVIK_DECOMPRESS_UNREDUCE_H_

#include "decompress/decompress_state.h"

namespace tovik {

// Decompresses the entry the state was started for (the factor is the
// method less 1) until the entry's size is produced, and flushes. Past the
// end of the data the bit reader gives zeros; the CRC check judges the
// result. Exceptions of the refill and the flush pass through.
void Unreduce(DecompressState& state);

}  // namespace tovik

#endif  // TOVIK_DECOMPRESS_UNREDUCE_H_
