// Unshrink: decompression of method 1 (shrink): LZW with codes of 9 to 13
// bits and a partial clear.
#ifndef TOVIK_DECOMPRESS_UNSHRINK_H_
#define TOVIK_DECOMPRESS_UNSHRINK_H_

#include "decompress/decompress_state.h"

namespace tovik {

// Decompresses the entry the state was started for, until the compressed
// data ends, and flushes. Invalid data (a code width past 13 bits, a string
// longer than the stack, a chain through codes that do not exist) ends the
// entry early with a flush; the CRC check judges the result. Exceptions of
// the refill and the flush pass through.
void Unshrink(DecompressState& state);

}  // namespace tovik

#endif  // TOVIK_DECOMPRESS_UNSHRINK_H_
