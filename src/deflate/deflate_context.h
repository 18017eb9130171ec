// The state of one DeflateEntry call: the match finder's position in the
// window and the block being collected, with the trees, heap and bit
// writer that turn a block into output. It lives on the caller's stack for
// the duration of one entry; the large buffers are the work areas'.
//
// The match finder (match_finder.cpp) walks the input as literals and
// (length, distance) matches and hands each one to TallySymbol; the block
// output (huffman_block.cpp) decides at each block end between a stored
// block, the fixed codes and dynamic codes, and writes it.
#ifndef TOVIK_DEFLATE_DEFLATE_CONTEXT_H_
#define TOVIK_DEFLATE_DEFLATE_CONTEXT_H_

#include <cstdint>

#include "deflate/bit_output.h"
#include "deflate/deflate.h"
#include "deflate/deflate_tables.h"
#include "deflate/work_areas.h"

namespace tovik::deflate {

// What BuildTree needs to know about one of the three trees.
struct TreeDescriptor {
  TreeNode* DynamicTree;
  const TreeNode* StaticTree;  // null for the code-length tree
  const int32_t* ExtraBits;    // indexed from FirstExtraCode
  int FirstExtraCode;          // first symbol with extra bits
  int Elements;                // symbols of the alphabet
  int MaxLength;               // longest code allowed
  int LargestCode = 0;         // largest symbol of nonzero frequency, set by BuildTree
};

class DeflateContext {
 public:
  // `pack_level` is 1 to 9.
  DeflateContext(int pack_level, DeflateWorkAreas& areas, const DeflateTables& tables, DeflateIo& io,
                 DeflateEntryInfo& entry);
  DeflateContext(const DeflateContext&) = delete;
  DeflateContext& operator=(const DeflateContext&) = delete;

  // Compresses the whole input; answers the compressed size in bytes.
  uint64_t Run();

 private:
  // ---- match finder (match_finder.cpp) ----
  void InitMatcher();
  void RefillWindow();
  void SlideWindow();
  uint32_t ReadInput(uint8_t* destination, uint32_t max);
  uint32_t FindLongestMatch(uint32_t candidate);
  uint64_t DeflateFast();
  uint64_t DeflateLazy();
  uint64_t CloseBlock(bool last);

  // Enters the string at window position s into its hash chain and answers
  // the chain's previous head (0 for none). The hash rolls: it is right
  // only when s - 2 and s - 1 were entered before, or the hash was reset
  // from the bytes at s and s + 1.
  uint32_t HashInsert(uint32_t s) {
    InsertHash = ((InsertHash << kHashShift) ^ window_[s + 2]) & kHashMask;
    const uint32_t head = HashHeads[InsertHash];
    ChainLinks[s] = static_cast<uint16_t>(head);
    HashHeads[InsertHash] = static_cast<uint16_t>(s);
    return head;
  }

  // ---- block output (huffman_block.cpp) ----
  void StartEntry();
  void StartBlock();
  bool BlockEndsEarly() const;
  uint64_t EmitBlock(const uint8_t* data, uint32_t stored_length, bool last);
  void GuessTextOrBinary();
  void BuildTree(TreeDescriptor& descriptor);
  void SiftDown(const TreeNode* tree, int k);
  void SetBitLengths(TreeDescriptor& descriptor);
  void CountRuns(TreeNode* tree, int largest);
  void SendRuns(const TreeNode* tree, int largest);
  int BuildRunTree();
  void SendTreeHeader(int lcodes, int dcodes, int rcodes);
  void SendSymbols(const TreeNode* literal_tree, const TreeNode* distance_tree);
  void SendCode(uint32_t symbol, const TreeNode* tree) {
    out_.PutBits(tree[symbol].FreqOrCode, tree[symbol].DadOrLen);
  }
  void WipeWindow();

  // Records a literal (distance 0, value the byte) or a match (distance 1 to
  // 32,506, value its length - 3). True: end the block after this item.
  bool TallySymbol(uint32_t distance, uint32_t value) {
    LiteralBuffer[LiteralCount++] = static_cast<uint8_t>(value);
    if (distance == 0) {
      ++literal_tree_[value].FreqOrCode;
    } else {
      const uint32_t x = distance - 1;
      ++literal_tree_[tables_.LengthCode[value] + kEndOfBlock + 1].FreqOrCode;
      ++distance_tree_[DistanceCodeOf(tables_, x)].FreqOrCode;
      DistanceBuffer[DistanceCount++] = static_cast<uint16_t>(x);
      FlagByte |= FlagBit;
    }
    FlagBit <<= 1;
    if ((LiteralCount & 7) == 0) {
      FlagBuffer[FlagCount++] = static_cast<uint8_t>(FlagByte);
      FlagByte = 0;
      FlagBit = 1;
    }
    // Every 4,096 items from level 3 on: end the block early when its
    // matches make it compress well already.
    if (PackLevel > 2 && (LiteralCount & 0xFFF) == 0 && BlockEndsEarly()) return true;
    // The literal buffer is never filled to its last entry.
    return LiteralCount == kLiteralBufferSize - 1 || DistanceCount == kLiteralBufferSize;
  }

  const int PackLevel;
  const DeflateTables& tables_;
  DeflateEntryInfo& entry_;
  DeflateIo& io_;
  uint8_t* const window_;
  uint16_t* const HashHeads;
  uint16_t* const ChainLinks;
  uint8_t* const LiteralBuffer;
  uint16_t* const DistanceBuffer;
  uint8_t* const FlagBuffer;
  uint8_t* const StoredCopy;

  // Matcher state. Positions are window positions, below 65,536.
  uint32_t CutLength = 0;
  uint32_t LazyLimit = 0;
  uint32_t StopLength = 0;
  uint32_t ChainLimit = 0;
  uint32_t InsertHash = 0;   // hash of the three bytes at the next insertion
  uint32_t StringStart = 0;  // position of the string being matched
  uint32_t Lookahead = 0;    // valid input bytes from StringStart on
  uint32_t MatchStart = 0;   // where the last search's best match starts
  uint32_t PrevLength = 0;   // pending match length; a search must beat it
  int32_t BlockStart = 0;    // where the block's input began; < 0 once slid out
  bool InputDone = false;    // the input has ended
  bool MatchPending = false; // lazy loop: the byte before StringStart is not emitted yet

  // Block state.
  TreeNode literal_tree_[kHeapSize];             // 2 x 286 + 1
  TreeNode distance_tree_[2 * kDistanceCodes + 1];
  TreeNode run_tree_[2 * kRunCodes + 1];         // code-length codes
  TreeDescriptor literal_desc_;
  TreeDescriptor distance_desc_;
  TreeDescriptor run_desc_;
  uint16_t BitLengthCount[kMaxBits + 1];
  int32_t heap_[kHeapSize];  // indexed from 1; sorted nodes collect from heap_top_ up
  int heap_length_ = 0;
  int heap_top_ = kHeapSize;
  uint8_t depth_[kHeapSize];  // subtree depth: the tie-breaker between equal frequencies
  int64_t OptimalBits = 0;    // the block's bits with its dynamic trees
  int64_t StaticBits = 0;     // the block's bits with the fixed trees
  uint64_t CompressedBits = 0;  // bits written for this entry so far
  uint32_t LiteralCount = 0;
  uint32_t DistanceCount = 0;
  uint32_t FlagCount = 0;
  uint32_t FlagByte = 0;  // flags of the items not saved yet
  uint32_t FlagBit = 1;   // the bit of the next item
  BitOutput out_;
};

}  // namespace tovik::deflate

#endif  // TOVIK_DEFLATE_DEFLATE_CONTEXT_H_
