// The benchmark corpus (../shared/bench/build_corpus.sh): where it is and
// how its files are read. Shared by the benchmarks.
#ifndef TOVIK_BENCH_CORPUS_H_
#define TOVIK_BENCH_CORPUS_H_

#include <string>
#include <vector>

namespace tovik::bench {

// $TOVIK_CORPUS, else "corpus" beside the repository.
std::string CorpusFolder();
// Regular files below `folder`, in name order (links not followed).
void ListFiles(const std::string& folder, std::vector<std::string>* paths);
// The whole file; false when it cannot be read.
bool ReadWhole(const std::string& path, std::string* out);

}  // namespace tovik::bench

#endif  // TOVIK_BENCH_CORPUS_H_
