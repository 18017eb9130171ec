// Deflate throughput and compressed size against zlib's raw deflate
// (windowBits -15, memLevel 8, default strategy: the same window, hash and
// level table) on the benchmark corpus (shared/bench/build_corpus.sh):
// every file of TREE as its own entry, and each BIG file as one entry.
//
// Both compress from memory into memory: ours through DeflateIo (the input
// handed over as asked, the output copied out of the 1 KiB buffers), zlib
// with one deflate() call per entry after deflateReset. Each repetition
// runs ours and zlib back to back, and the best time of each counts, since
// these machines are noisy; the table gives the ratios ours / zlib.
//
//   deflate_bench [--levels=1,6,9] [--reps=3] [--sets=tree,text.txt]
//                 [--sizes-out=FILE]
// The corpus is $TOVIK_CORPUS, else ../corpus beside the repository.
// --sizes-out writes "set level bytes" lines of our compressed sizes, for
// bench/run to compare with Info-ZIP zip's.
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "corpus.h"
#include "deflate/deflate.h"

namespace {

using tovik::bench::CorpusFolder;
using tovik::bench::ListFiles;
using tovik::bench::ReadWhole;

struct Set {
  std::string name;
  std::vector<std::string> files;  // contents
  uint64_t bytes = 0;
  uint64_t largest = 0;
};

bool LoadSet(const std::string& corpus, const std::string& name, Set* set) {
  set->name = name;
  std::vector<std::string> paths;
  if (name == "tree") {
    ListFiles(corpus + "/tree", &paths);
  } else {
    paths.push_back(corpus + "/big/" + name);
  }
  for (const std::string& path : paths) {
    std::string content;
    if (!ReadWhole(path, &content)) return false;
    set->bytes += content.size();
    set->largest = std::max<uint64_t>(set->largest, content.size());
    set->files.push_back(std::move(content));
  }
  return !set->files.empty();
}

// Serves one entry from memory and copies the output into a buffer.
class MemoryIo : public tovik::deflate::DeflateIo {
 public:
  void Reset(const std::string* input, std::string* output) {
    input_ = input;
    position_ = 0;
    output_ = output;
    written_ = 0;
  }
  uint32_t ReadSource(uint8_t* destination, uint32_t max) override {
    const size_t n = std::min<size_t>(max, input_->size() - position_);
    std::memcpy(destination, input_->data() + position_, n);
    position_ += n;
    return static_cast<uint32_t>(n);
  }
  void WriteOutput(uint8_t* data, uint32_t count) override {
    if (written_ + count > output_->size()) output_->resize((written_ + count) * 2);
    std::memcpy(&(*output_)[written_], data, count);
    written_ += count;
  }

 private:
  const std::string* input_ = nullptr;
  size_t position_ = 0;
  std::string* output_ = nullptr;
  size_t written_ = 0;
};

using Clock = std::chrono::steady_clock;

struct Run {
  double seconds;
  uint64_t bytes;
};

Run RunOurs(const Set& set, int level, tovik::deflate::DeflateWorkAreas& areas,
            tovik::deflate::DeflateTables& tables, std::string* out) {
  MemoryIo io;
  uint64_t total = 0;
  const auto start = Clock::now();
  for (const std::string& file : set.files) {
    io.Reset(&file, out);
    tovik::deflate::DeflateEntryInfo entry;
    total += tovik::deflate::DeflateEntry(level, areas, tables, io, entry);
  }
  return {std::chrono::duration<double>(Clock::now() - start).count(), total};
}

Run RunZlib(const Set& set, int level, std::string* out) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  uint64_t total = 0;
  const auto start = Clock::now();
  for (const std::string& file : set.files) {
    deflateReset(&z);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(file.data()));
    z.avail_in = static_cast<uInt>(file.size());
    z.next_out = reinterpret_cast<Bytef*>(&(*out)[0]);
    z.avail_out = static_cast<uInt>(out->size());
    if (deflate(&z, Z_FINISH) != Z_STREAM_END) std::abort();
    total += z.total_out;
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  deflateEnd(&z);
  return {seconds, total};
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts;
  std::stringstream s(text);
  std::string part;
  while (std::getline(s, part, ',')) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> levels = {1, 6, 9};
  int reps = 3;
  std::vector<std::string> set_names = {"tree", "binary.so", "text.txt", "random.bin", "repetitive.txt"};
  std::string sizes_out;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    auto value = [&](const char* key) -> const char* {
      const size_t n = std::strlen(key);
      return arg.compare(0, n, key) == 0 ? arg.c_str() + n : nullptr;
    };
    if (const char* v = value("--levels=")) {
      levels.clear();
      for (const std::string& l : Split(v)) levels.push_back(std::atoi(l.c_str()));
    } else if (const char* r = value("--reps=")) {
      reps = std::max(1, std::atoi(r));
    } else if (const char* s = value("--sets=")) {
      set_names = Split(s);
    } else if (const char* o = value("--sizes-out=")) {
      sizes_out = o;
    } else {
      std::fprintf(stderr, "usage: %s [--levels=1,6,9] [--reps=3] [--sets=tree,...] [--sizes-out=FILE]\n", argv[0]);
      return 2;
    }
  }

  const std::string corpus = CorpusFolder();
  std::vector<Set> sets;
  for (const std::string& name : set_names) {
    Set set;
    if (!LoadSet(corpus, name, &set)) {
      std::fprintf(stderr, "deflate_bench: cannot read set %s in %s (build it with shared/bench/build_corpus.sh)\n",
                   name.c_str(), corpus.c_str());
      return 1;
    }
    sets.push_back(std::move(set));
  }

  tovik::deflate::WorkAreasPtr areas = tovik::deflate::NewWorkAreas();
  tovik::deflate::TablesPtr tables = tovik::deflate::NewTables();
  FILE* sizes = sizes_out.empty() ? nullptr : std::fopen(sizes_out.c_str(), "w");

  std::printf("%-15s %5s %8s | %10s %10s %6s | %12s %12s %7s\n", "set", "level", "MB", "ours MB/s", "zlib MB/s",
              "speed", "ours bytes", "zlib bytes", "size");
  double speed_product = 1.0;
  int speed_count = 0;
  for (const Set& set : sets) {
    std::string out(set.largest + set.largest / 8 + 65536, '\0');
    for (int level : levels) {
      double ours_best = 1e30;
      double zlib_best = 1e30;
      uint64_t ours_bytes = 0;
      uint64_t zlib_bytes = 0;
      for (int r = 0; r < reps; ++r) {
        const Run ours = RunOurs(set, level, *areas, *tables, &out);
        const Run zlib = RunZlib(set, level, &out);
        ours_best = std::min(ours_best, ours.seconds);
        zlib_best = std::min(zlib_best, zlib.seconds);
        ours_bytes = ours.bytes;
        zlib_bytes = zlib.bytes;
      }
      const double mb = static_cast<double>(set.bytes) / 1e6;
      const double speed = zlib_best / ours_best;  // > 1: ours is faster
      speed_product *= speed;
      ++speed_count;
      std::printf("%-15s %5d %8.1f | %10.1f %10.1f %6.3f | %12llu %12llu %7.4f\n", set.name.c_str(), level, mb,
                  mb / ours_best, mb / zlib_best, speed, static_cast<unsigned long long>(ours_bytes),
                  static_cast<unsigned long long>(zlib_bytes),
                  static_cast<double>(ours_bytes) / static_cast<double>(zlib_bytes));
      std::fflush(stdout);
      if (sizes != nullptr) {
        std::fprintf(sizes, "%s %d %llu\n", set.name.c_str(), level, static_cast<unsigned long long>(ours_bytes));
      }
    }
  }
  if (sizes != nullptr) std::fclose(sizes);
  std::printf("speed: ours/zlib throughput, geometric mean over the rows: %.3f\n",
              std::pow(speed_product, 1.0 / speed_count));
  return 0;
}
