// Block output: collects the match finder's items for the current block,
// and at each block end builds length-limited Huffman trees, prices the
// block as stored, fixed codes and dynamic codes, and writes the cheapest
// (a tie between fixed and dynamic goes to the fixed codes). An entry that
// is one block and does not compress is written as the raw bytes and
// marked stored; the first block also decides the text/binary mark.
//
// Block layout (RFC 1951): 3 header bits, BFINAL then BTYPE (00 stored,
// 01 fixed, 10 dynamic). A dynamic block then sends HLIT - 257 (5 bits),
// HDIST - 1 (5), HCLEN - 4 (4), HCLEN code-length code lengths (3 bits each,
// in RunCodeOrder), the run-coded lengths of both trees, the symbols and
// end of block (256).
#include <cstring>

#include "deflate/deflate_context.h"

namespace tovik::deflate {

void DeflateContext::StartEntry() {
  literal_desc_ = {literal_tree_, tables_.StaticLiteralTree, ExtraLengthBits,
                   kEndOfBlock + 1, kLiteralCodes, kMaxBits};
  distance_desc_ = {distance_tree_, tables_.StaticDistTree, ExtraDistBits, 0, kDistanceCodes, kMaxBits};
  run_desc_ = {run_tree_, nullptr, ExtraRunBits, 0, kRunCodes, kMaxRunBits};
  CompressedBits = 0;
  StartBlock();
}

void DeflateContext::StartBlock() {
  for (int n = 0; n < kLiteralCodes; ++n) literal_tree_[n].FreqOrCode = 0;
  for (int n = 0; n < kDistanceCodes; ++n) distance_tree_[n].FreqOrCode = 0;
  for (int n = 0; n < kRunCodes; ++n) run_tree_[n].FreqOrCode = 0;
  literal_tree_[kEndOfBlock].FreqOrCode = 1;
  OptimalBits = 0;
  StaticBits = 0;
  LiteralCount = 0;
  DistanceCount = 0;
  FlagCount = 0;
  FlagByte = 0;
  FlagBit = 1;
}

// The block ends early when few of its items are matches but they already
// halve the input: a rough size of 8 bits per item plus the distance
// codes' bits against the input bytes the block covers.
bool DeflateContext::BlockEndsEarly() const {
  uint64_t out_length = static_cast<uint64_t>(LiteralCount) * 8;
  for (int code = 0; code < kDistanceCodes; ++code) {
    out_length += static_cast<uint64_t>(distance_tree_[code].FreqOrCode) * (5 + ExtraDistBits[code]);
  }
  out_length >>= 3;
  const auto in_length = static_cast<uint64_t>(static_cast<int64_t>(StringStart) - BlockStart);
  return DistanceCount < LiteralCount / 2 && out_length < in_length / 2;
}

// The entry is binary when literals 0-6 and 128-255 are more than a quarter
// as many as literals 7-127.
void DeflateContext::GuessTextOrBinary() {
  uint32_t binary = 0;
  uint32_t text = 0;
  for (int n = 0; n < 7; ++n) binary += literal_tree_[n].FreqOrCode;
  for (int n = 7; n < 128; ++n) text += literal_tree_[n].FreqOrCode;
  for (int n = 128; n < 256; ++n) binary += literal_tree_[n].FreqOrCode;
  entry_.InternalFileAttributes = binary > (text >> 2) ? 0 : 1;
}

// a comes before b in the heap: smaller frequency, or equal frequency and
// a subtree no deeper.
#define TOVIK_SMALLER(tree, a, b)                                \
  ((tree)[a].FreqOrCode < (tree)[b].FreqOrCode ||                \
   ((tree)[a].FreqOrCode == (tree)[b].FreqOrCode && depth_[a] <= depth_[b]))

void DeflateContext::SiftDown(const TreeNode* tree, int k) {
  const int v = heap_[k];
  int j = k << 1;
  while (j <= heap_length_) {
    if (j < heap_length_ && TOVIK_SMALLER(tree, heap_[j + 1], heap_[j])) ++j;
    if (TOVIK_SMALLER(tree, v, heap_[j])) break;
    heap_[k] = heap_[j];
    k = j;
    j <<= 1;
  }
  heap_[k] = v;
}

#undef TOVIK_SMALLER

// Huffman tree of the descriptor's frequencies, with code lengths limited
// to its MaxLength and canonical codes. Every tree gets at least two codes
// (so each code is at least one bit): missing ones are made up with
// frequency 1, and their cost is taken back out of the bit counts.
void DeflateContext::BuildTree(TreeDescriptor& descriptor) {
  TreeNode* const tree = descriptor.DynamicTree;
  const TreeNode* const static_tree = descriptor.StaticTree;
  const int elements = descriptor.Elements;
  int largest = -1;
  heap_length_ = 0;
  heap_top_ = kHeapSize;
  for (int n = 0; n < elements; ++n) {
    if (tree[n].FreqOrCode != 0) {
      heap_[++heap_length_] = largest = n;
      depth_[n] = 0;
    } else {
      tree[n].DadOrLen = 0;
    }
  }
  while (heap_length_ < 2) {
    const int node = largest < 2 ? ++largest : 0;
    heap_[++heap_length_] = node;
    tree[node].FreqOrCode = 1;
    depth_[node] = 0;
    --OptimalBits;
    if (static_tree != nullptr) StaticBits -= static_tree[node].DadOrLen;
  }
  descriptor.LargestCode = largest;

  for (int k = heap_length_ / 2; k >= 1; --k) SiftDown(tree, k);

  // Join the two least frequent nodes until one is left; the removed nodes
  // collect at the top of the heap array in order of decreasing frequency.
  int node = elements;
  do {
    const int n = heap_[1];
    heap_[1] = heap_[heap_length_--];
    SiftDown(tree, 1);
    const int m = heap_[1];
    heap_[--heap_top_] = n;
    heap_[--heap_top_] = m;
    tree[node].FreqOrCode = static_cast<uint16_t>(tree[n].FreqOrCode + tree[m].FreqOrCode);
    depth_[node] = static_cast<uint8_t>((depth_[n] >= depth_[m] ? depth_[n] : depth_[m]) + 1);
    tree[n].DadOrLen = tree[m].DadOrLen = static_cast<uint16_t>(node);
    heap_[1] = node++;
    SiftDown(tree, 1);
  } while (heap_length_ >= 2);
  heap_[--heap_top_] = heap_[1];

  SetBitLengths(descriptor);
  SetCodes(tree, largest, BitLengthCount);
}

// Code lengths from the tree (each node one deeper than its parent, which
// comes first in the sorted heap tail), cut to MaxLength. Cut leaves leave
// the code over-full; it is rebalanced by moving leaves from the longest
// length down under a shorter leaf, two at a time, and the lengths are then
// handed out again in frequency order. Adds the block's bits under the
// dynamic and the fixed codes to OptimalBits and StaticBits.
void DeflateContext::SetBitLengths(TreeDescriptor& descriptor) {
  TreeNode* const tree = descriptor.DynamicTree;
  const TreeNode* const static_tree = descriptor.StaticTree;
  const int32_t* const extra_bits = descriptor.ExtraBits;
  const int first_extra = descriptor.FirstExtraCode;
  const int max_length = descriptor.MaxLength;
  const int largest = descriptor.LargestCode;

  for (int bits = 0; bits <= kMaxBits; ++bits) BitLengthCount[bits] = 0;
  tree[heap_[heap_top_]].DadOrLen = 0;  // the root
  int overflow = 0;
  for (int h = heap_top_ + 1; h < kHeapSize; ++h) {
    const int n = heap_[h];
    int bits = tree[tree[n].DadOrLen].DadOrLen + 1;
    if (bits > max_length) {
      bits = max_length;
      ++overflow;
    }
    tree[n].DadOrLen = static_cast<uint16_t>(bits);
    if (n > largest) continue;  // an internal node
    ++BitLengthCount[bits];
    const int extra = n >= first_extra ? extra_bits[n - first_extra] : 0;
    const int64_t freq = tree[n].FreqOrCode;
    OptimalBits += freq * (bits + extra);
    if (static_tree != nullptr) StaticBits += freq * (static_tree[n].DadOrLen + extra);
  }
  if (overflow == 0) return;

  do {
    int bits = max_length - 1;
    while (BitLengthCount[bits] == 0) --bits;
    --BitLengthCount[bits];         // a leaf moves one level down,
    BitLengthCount[bits + 1] += 2;  // with an overflow leaf as its brother;
    --BitLengthCount[max_length];   // the brother of that leaf moves up
    overflow -= 2;
  } while (overflow > 0);

  int h = kHeapSize;
  for (int bits = max_length; bits != 0; --bits) {
    int count = BitLengthCount[bits];
    while (count != 0) {
      const int m = heap_[--h];
      if (m > largest) continue;
      if (tree[m].DadOrLen != bits) {
        OptimalBits += (static_cast<int64_t>(bits) - tree[m].DadOrLen) * tree[m].FreqOrCode;
        tree[m].DadOrLen = static_cast<uint16_t>(bits);
      }
      --count;
    }
  }
}

// Run coding of a tree's code lengths (symbols 0 to `largest`), shared by
// the counting and the sending pass: runs of one length become 16 (repeat
// the previous length 3-6 times), runs of zeros 17 (3-10) or 18 (11-138).
// A nonzero length is sent once on its own before its repeats.
namespace {

struct RunState {
  int previous = -1;  // no length sent yet
  int next;
  int count = 0;
  int max_run;
  int min_run;
  explicit RunState(int first) : next(first) {
    max_run = first == 0 ? 138 : 7;
    min_run = first == 0 ? 3 : 4;
  }
  void EndRun(int current) {
    count = 0;
    previous = current;
    if (next == 0) {
      max_run = 138;
      min_run = 3;
    } else if (current == next) {
      max_run = 6;
      min_run = 3;
    } else {
      max_run = 7;
      min_run = 4;
    }
  }
};

}  // namespace

void DeflateContext::CountRuns(TreeNode* tree, int largest) {
  RunState run(tree[0].DadOrLen);
  tree[largest + 1].DadOrLen = 0xFFFF;  // guard: the last run always ends
  for (int n = 0; n <= largest; ++n) {
    const int current = run.next;
    run.next = tree[n + 1].DadOrLen;
    if (++run.count < run.max_run && current == run.next) continue;
    if (run.count < run.min_run) {
      run_tree_[current].FreqOrCode = static_cast<uint16_t>(run_tree_[current].FreqOrCode + run.count);
    } else if (current != 0) {
      if (current != run.previous) ++run_tree_[current].FreqOrCode;
      ++run_tree_[kRepeat3To6].FreqOrCode;
    } else if (run.count <= 10) {
      ++run_tree_[kZeros3To10].FreqOrCode;
    } else {
      ++run_tree_[kZeros11To138].FreqOrCode;
    }
    run.EndRun(current);
  }
}

void DeflateContext::SendRuns(const TreeNode* tree, int largest) {
  RunState run(tree[0].DadOrLen);
  // The guard behind `largest` is still in place from CountRuns.
  for (int n = 0; n <= largest; ++n) {
    const int current = run.next;
    run.next = tree[n + 1].DadOrLen;
    if (++run.count < run.max_run && current == run.next) continue;
    if (run.count < run.min_run) {
      do {
        SendCode(static_cast<uint32_t>(current), run_tree_);
      } while (--run.count != 0);
    } else if (current != 0) {
      if (current != run.previous) {
        SendCode(static_cast<uint32_t>(current), run_tree_);
        --run.count;
      }
      SendCode(kRepeat3To6, run_tree_);
      out_.PutBits(static_cast<uint32_t>(run.count - 3), 2);
    } else if (run.count <= 10) {
      SendCode(kZeros3To10, run_tree_);
      out_.PutBits(static_cast<uint32_t>(run.count - 3), 3);
    } else {
      SendCode(kZeros11To138, run_tree_);
      out_.PutBits(static_cast<uint32_t>(run.count - 11), 7);
    }
    run.EndRun(current);
  }
}

// Builds the code-length tree over both trees' runs; answers the index in
// RunCodeOrder of the last code-length code to send (at least 3, so that
// at least four are sent), and adds the whole tree header to OptimalBits.
int DeflateContext::BuildRunTree() {
  CountRuns(literal_tree_, literal_desc_.LargestCode);
  CountRuns(distance_tree_, distance_desc_.LargestCode);
  BuildTree(run_desc_);
  int index = kRunCodes - 1;
  while (index >= 3 && run_tree_[RunCodeOrder[index]].DadOrLen == 0) --index;
  OptimalBits += 3 * (index + 1) + 5 + 5 + 4;
  return index;
}

void DeflateContext::SendTreeHeader(int lcodes, int dcodes, int rcodes) {
  out_.PutBits(static_cast<uint32_t>(lcodes - 257), 5);
  out_.PutBits(static_cast<uint32_t>(dcodes - 1), 5);
  out_.PutBits(static_cast<uint32_t>(rcodes - 4), 4);
  for (int rank = 0; rank < rcodes; ++rank) {
    out_.PutBits(run_tree_[RunCodeOrder[rank]].DadOrLen, 3);
  }
  SendRuns(literal_tree_, lcodes - 1);
  SendRuns(distance_tree_, dcodes - 1);
}

// The block's items under the given codes, then end of block. A match is
// its length symbol and extra bits, then its distance code and extra bits;
// each pair goes out in one PutBits.
void DeflateContext::SendSymbols(const TreeNode* literal_tree, const TreeNode* distance_tree) {
  uint32_t flags = 0;
  uint32_t dx = 0;
  uint32_t fx = 0;
  for (uint32_t lx = 0; lx < LiteralCount; ++lx) {
    if ((lx & 7) == 0) flags = FlagBuffer[fx++];
    const uint32_t lc = LiteralBuffer[lx];
    if ((flags & 1) == 0) {
      SendCode(lc, literal_tree);
    } else {
      const uint32_t code = tables_.LengthCode[lc];
      const TreeNode& length_node = literal_tree[code + kEndOfBlock + 1];
      uint32_t bits = length_node.FreqOrCode;
      int count = length_node.DadOrLen;
      if (ExtraLengthBits[code] != 0) {
        bits |= (lc - static_cast<uint32_t>(tables_.BaseLength[code])) << count;
        count += ExtraLengthBits[code];
      }
      out_.PutBits(bits, count);

      const uint32_t x = DistanceBuffer[dx++];
      const uint32_t dcode = DistanceCodeOf(tables_, x);
      const TreeNode& distance_node = distance_tree[dcode];
      bits = distance_node.FreqOrCode;
      count = distance_node.DadOrLen;
      if (ExtraDistBits[dcode] != 0) {
        bits |= (x - static_cast<uint32_t>(tables_.BaseDist[dcode])) << count;
        count += ExtraDistBits[dcode];
      }
      out_.PutBits(bits, count);
    }
    flags >>= 1;
  }
  SendCode(kEndOfBlock, literal_tree);
}

// Ends the current block, covering `stored_length` input bytes at `data`
// (null once the block's start has slid out of the window, so it cannot be
// stored); answers the entry's compressed bytes so far, and after the last
// block its compressed size.
uint64_t DeflateContext::EmitBlock(const uint8_t* data, uint32_t stored_length, bool last) {
  FlagBuffer[FlagCount] = static_cast<uint8_t>(FlagByte);  // flags of the last partial group
  if (entry_.InternalFileAttributes == 2) GuessTextOrBinary();

  BuildTree(literal_desc_);
  BuildTree(distance_desc_);
  const int max_run_index = BuildRunTree();

  int64_t opt_bytes = (OptimalBits + 3 + 7) >> 3;
  const int64_t static_bytes = (StaticBits + 3 + 7) >> 3;
  if (static_bytes <= opt_bytes) opt_bytes = static_bytes;
  const uint32_t last_bit = last ? 1 : 0;

  if (data != nullptr && last && CompressedBits == 0 && stored_length <= opt_bytes) {
    // The whole entry in one block that does not compress: the raw bytes,
    // and the entry becomes a stored one.
    out_.WriteStoredBlock(data, stored_length, false, StoredCopy);
    CompressedBits = static_cast<uint64_t>(stored_length) * 8;
    entry_.CompressionMethod = 0;
  } else if (data != nullptr && stored_length + 4 <= opt_bytes) {
    out_.PutBits(0 * 2 + last_bit, 3);
    CompressedBits = (CompressedBits + 3 + 7) & ~static_cast<uint64_t>(7);
    CompressedBits += (static_cast<uint64_t>(stored_length) + 4) * 8;
    out_.WriteStoredBlock(data, stored_length, true, StoredCopy);
  } else if (static_bytes == opt_bytes) {
    out_.PutBits(1 * 2 + last_bit, 3);
    SendSymbols(tables_.StaticLiteralTree, tables_.StaticDistTree);
    CompressedBits += 3 + static_cast<uint64_t>(StaticBits);
  } else {
    out_.PutBits(2 * 2 + last_bit, 3);
    SendTreeHeader(literal_desc_.LargestCode + 1, distance_desc_.LargestCode + 1, max_run_index + 1);
    SendSymbols(literal_tree_, distance_tree_);
    CompressedBits += 3 + static_cast<uint64_t>(OptimalBits);
  }
  StartBlock();

  if (last) {
    WipeWindow();
    out_.AlignToByte();
    CompressedBits += 7;
  }
  return CompressedBits >> 3;
}

// No uncompressed byte of the entry stays in memory once it is done.
void DeflateContext::WipeWindow() { std::memset(window_, 0, kWindowSize - 1); }

}  // namespace tovik::deflate
