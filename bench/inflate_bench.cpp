// Inflate throughput against zlib's inflate, on the benchmark corpus
// (shared/bench/build_corpus.sh) compressed by zlib at level 6: every file
// of TREE as its own stream, and each BIG file as one stream.
//
// Ours runs the whole entry path (input refill from a stream, decoding,
// the output flush with its CRC-32) into a sink; zlib decodes each stream
// with one call into a buffer large enough for it, with and without a
// crc32() over the result. The last table gives ours / zlib throughput from
// the same run (best of the repetitions for each).
//
//   inflate_bench [--benchmark_repetitions=3]
// The corpus is $TOVIK_CORPUS, else ../corpus beside the repository;
// $TOVIK_BENCH_SETS (e.g. "tree,text.txt") loads only the sets named.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "corpus.h"
#include "decompress/decompress_state.h"
#include "decompress/inflate.h"

namespace {

using tovik::bench::CorpusFolder;
using tovik::bench::ListFiles;
using tovik::bench::ReadWhole;

// One raw deflate stream, with the uncompressed size that both decoders' output is checked
// against.
struct Stream {
  std::string compressed;
  uint64_t size;
};

// The streams of one table row. bytes sums the uncompressed sizes and is the base of the
// throughput; largest sizes the one output buffer that zlib reuses for the whole set.
struct Set {
  std::string name;
  std::vector<Stream> streams;
  uint64_t bytes = 0;
  uint64_t largest = 0;
};

std::string Slurp(const std::string& path) {
  std::string data;
  ReadWhole(path, &data);
  return data;
}

std::string Compress(const std::string& data) {
  z_stream z{};
  // Negative window bits give raw deflate, without zlib's header and trailer; BM_InflateZlib must
  // open its decoder with the same -15.
  deflateInit2(&z, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
  // deflateBound covers the worst case, so a single Z_FINISH call can complete the stream; the
  // string is then cut to the bytes really written.
  std::string out(deflateBound(&z, data.size()) + 16, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

Set LoadSet(const std::string& name, const std::vector<std::string>& files) {
  Set set;
  set.name = name;
  for (const std::string& path : files) {
    const std::string data = Slurp(path);
    set.streams.push_back({Compress(data), data.size()});
    set.bytes += data.size();
    set.largest = std::max<uint64_t>(set.largest, data.size());
  }
  return set;
}

// A sink that takes everything: the output side costs nothing.
class NullStream : public tovik::ByteStream {
 public:
  int64_t Read(void*, int64_t) override { return 0; }
  int64_t Write(const void*, int64_t count) override {
    position_ += count;
    return count;
  }
  // An origin other than these two leaves the position as it is.
  int64_t Seek(int64_t offset, int origin) override {
    if (origin == tovik::soBeginning) position_ = offset;
    else if (origin == tovik::soCurrent) position_ += offset;
    return position_;
  }
  // Public because BM_InflateTovik reads it after decoding as the count of bytes written.
  int64_t position_ = 0;
};

// A stream over bytes in memory, handing out what is asked.
class InputStream : public tovik::ByteStream {
 public:
  // Keeps only the pointer, so the string must outlive the reads that follow.
  void Reset(const std::string* bytes) {
    bytes_ = bytes;
    position_ = 0;
  }
  int64_t Read(void* buffer, int64_t count) override {
    // Near the end the count is cut to what is left: with 10 bytes, position 8 and count 4, this
    // hands out 2, and the next call returns 0.
    const int64_t n = std::min<int64_t>(count, static_cast<int64_t>(bytes_->size()) - position_);
    if (n <= 0) return 0;
    std::memcpy(buffer, bytes_->data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t, int) override { return position_; }

 private:
  const std::string* bytes_ = nullptr;
  int64_t position_ = 0;
};

// Answers the decoder's callbacks with as little work as possible. It offers no further volume, so
// each stream has to be complete in itself, and the decrypt hooks leave the bytes alone because
// the streams are not encrypted.
class QuietHost : public tovik::DecompressHost {
 public:
  void ProcessMessages() override {}
  bool CanContinueOnNextVolume() override { return false; }
  tovik::ByteStream* OpenNextVolume() override { return nullptr; }
  void DecryptInput(uint8_t*, uint32_t) override {}
  void DecryptStored(uint8_t*, uint32_t) override {}
  void OutputFlushed(uint64_t, uint64_t, uint32_t) override {}
};

// One iteration decodes every stream of the set. The decoder state is created once and restarted
// by StartEntry for each stream, so building it is not timed.
void BM_InflateTovik(benchmark::State& state, const Set* set) {
  tovik::DecompressState ds;
  InputStream in;
  QuietHost host;
  uint64_t crc_sum = 0;
  for (auto _ : state) {
    for (const Stream& s : set->streams) {
      // A new sink per stream starts position_ at 0, which the size check below relies on.
      NullStream out;
      in.Reset(&s.compressed);
      ds.StartEntry(&in, &out, &host, 0, 8, s.compressed.size(), s.size);
      tovik::Inflate(ds);
      if (static_cast<uint64_t>(out.position_) != s.size) state.SkipWithError("short output");
      crc_sum += ds.Crc;
    }
  }
  // Makes the checksum count as used, so the compiler cannot drop the work behind it.
  benchmark::DoNotOptimize(crc_sum);
  // Counts uncompressed bytes; the library derives from this the bytes_per_second counter that
  // RatioReporter reads.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set->bytes));
}

void BM_InflateZlib(benchmark::State& state, const Set* set, bool with_crc) {
  // The extra byte keeps the buffer from being empty even when a set holds nothing but empty
  // files.
  std::unique_ptr<uint8_t[]> out(new uint8_t[set->largest + 1]);
  z_stream z{};
  inflateInit2(&z, -15);
  uint64_t crc_sum = 0;
  for (auto _ : state) {
    for (const Stream& s : set->streams) {
      // Resetting keeps zlib's allocated state, so the loop times decoding and not setup.
      inflateReset(&z);
      z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(s.compressed.data()));
      z.avail_in = static_cast<uInt>(s.compressed.size());
      z.next_out = out.get();
      z.avail_out = static_cast<uInt>(set->largest + 1);
      if (inflate(&z, Z_FINISH) != Z_STREAM_END || z.total_out != s.size) state.SkipWithError("zlib failed");
      if (with_crc) crc_sum += crc32(0, out.get(), static_cast<uInt>(s.size));
    }
  }
  inflateEnd(&z);
  benchmark::DoNotOptimize(crc_sum);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * set->bytes));
}

// Prints the usual lines, then ours / zlib per set from the best runs.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // May be called many times, so the best figures gather in best_ until Finalize prints them.
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      // Skips aggregates such as mean and deviation, which are not runs of their own, and runs
      // that ended in an error.
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.benchmark_name();
      // The name is split at the slashes: "BM_InflateZlib/text.txt" gives the implementation
      // "BM_InflateZlib" and the set "text.txt"; anything after a second slash is dropped.
      const size_t slash = name.find('/');
      const std::string impl = name.substr(0, slash);
      std::string set = slash == std::string::npos ? "" : name.substr(slash + 1);
      set = set.substr(0, set.find('/'));
      auto it = run.counters.find("bytes_per_second");
      if (it == run.counters.end()) continue;
      // A first lookup creates the entry as 0, so the first real rate replaces it.
      double& best = best_[set][impl];
      best = std::max(best, static_cast<double>(it->second));
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-14s %12s %12s %12s %10s %10s\n", "set", "tovik MB/s", "zlib MB/s", "zlib+crc", "vs zlib",
                "vs +crc");
    // The whole corpus: total bytes over the summed times.
    double bytes = 0, t_ours = 0, t_zlib = 0, t_zcrc = 0;
    auto line = [](const std::string& set, double ours, double zlib, double zcrc) {
      std::printf("%-14s %12.1f %12.1f %12.1f %9.2fx %9.2fx\n", set.c_str(), ours / 1e6, zlib / 1e6, zcrc / 1e6,
                  zlib > 0 ? ours / zlib : 0.0, zcrc > 0 ? ours / zcrc : 0.0);
    };
    for (const auto& [set, impls] : best_) {
      // A benchmark that was filtered out or failed has no entry and counts as 0, which line()
      // shows as a ratio of 0.00x.
      auto get = [&](const char* key) {
        auto it = impls.find(key);
        return it == impls.end() ? 0.0 : it->second;
      };
      const double ours = get("BM_InflateTovik"), zlib = get("BM_InflateZlib"), zcrc = get("BM_InflateZlibCrc");
      line(set, ours, zlib, zcrc);
      const double b = static_cast<double>(set_bytes_[set]);
      // Rates cannot be averaged directly, so each becomes a time first: 100 MB at 200 MB/s and
      // 100 MB at 50 MB/s take 0.5 + 2 = 2.5 s, hence 80 MB/s overall and not 125. A set lacking
      // one of the three rates is left out, so all totals cover the same bytes.
      if (ours > 0 && zlib > 0 && zcrc > 0) {
        bytes += b;
        t_ours += b / ours;
        t_zlib += b / zlib;
        t_zcrc += b / zcrc;
      }
    }
    if (bytes > 0) line("all", bytes / t_ours, bytes / t_zlib, bytes / t_zcrc);
  }

  std::map<std::string, uint64_t> set_bytes_;  // uncompressed bytes of each set

 private:
  // Set name, then implementation, to the highest bytes per second seen.
  std::map<std::string, std::map<std::string, double>> best_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const std::string corpus = CorpusFolder();
  std::vector<Set>* sets = new std::vector<Set>;
  std::vector<std::string> tree;
  ListFiles(corpus + "/tree", &tree);
  if (tree.empty()) {
    std::fprintf(stderr, "no corpus at %s: build it with shared/bench/build_corpus.sh\n", corpus.c_str());
    return 1;
  }
  const char* only = std::getenv("TOVIK_BENCH_SETS");
  auto wanted = [&](const std::string& name) {
    if (only == nullptr || *only == '\0') return true;
    // The commas on both sides make only whole names match: in ",tree,text.txt," the name "tree"
    // is found but "text" is not.
    return ("," + std::string(only) + ",").find("," + name + ",") != std::string::npos;
  };
  if (wanted("tree")) sets->push_back(LoadSet("tree", tree));
  for (const char* big : {"text.txt", "binary.so", "random.bin", "repetitive.txt"})
    if (wanted(big)) sets->push_back(LoadSet(big, {corpus + "/big/" + big}));
  for (const Set& set : *sets) {
    // The registered benchmarks keep pointers into *sets, so the vector must not grow from here
    // on. The part of the name before the slash must match the keys looked up in Finalize.
    benchmark::RegisterBenchmark(("BM_InflateTovik/" + set.name).c_str(), BM_InflateTovik, &set)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_InflateZlib/" + set.name).c_str(), BM_InflateZlib, &set, false)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_InflateZlibCrc/" + set.name).c_str(), BM_InflateZlib, &set, true)
        ->Unit(benchmark::kMillisecond);
  }
  RatioReporter reporter;
  // Has to be filled before the run, since Finalize weighs the sets by these sizes.
  for (const Set& set : *sets) reporter.set_bytes_[set.name] = set.bytes;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
