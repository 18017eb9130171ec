// Inflate: decompression of method 8 (deflate, RFC 1951).
#ifndef TOVIK_DECOMPRESS_INFLATE_H_
#define TOVIK_DECOMPRESS_INFLATE_H_

#include "decompress/decompress_state.h"

namespace tovik {

// Decompresses the entry the state was started for, from its input into its
// output, and ends with a flush of the last bytes.
//
// A failure inside a block (bad block type, an over-subscribed or incomplete
// code, an invalid code, a stored length whose complement does not match,
// and every exception but EUserCanceled, such as a premature end of the
// archive or an output that passes the entry's size) ends the entry
// silently: the bytes not yet written are dropped and the caller finds the
// CRC mismatch. EUserCanceled passes through. The final flush after the last
// block raises as FlushOutputBuffer does.
void Inflate(DecompressState& state);

}  // namespace tovik

#endif  // TOVIK_DECOMPRESS_INFLATE_H_
