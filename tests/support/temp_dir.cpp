/*
 * Builds the file fixtures of the tests. Paths stay in engine form with "\" and are turned into
 * native ones only where std::filesystem or a system call needs them; file contents go through the
 * platform layer, which takes engine paths. The two generators at the end depend on nothing but
 * size and seed, so a fixture can be made again exactly.
 */
#include "temp_dir.h"

#include <filesystem>
#include <random>
#include <stdexcept>

#include "platform/file_stream.h"
#include "platform/platform.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/time.h>
#endif

namespace tovik::testing {
namespace fs = std::filesystem;
namespace {

fs::path Native(const std::string& engine_path) {
#ifdef _WIN32
  return fs::path(engine_path);
#else
  std::string p = engine_path;
  for (char& c : p)
    if (c == '\\') c = '/';
  return fs::path(p);
#endif
}

std::string Engine(const fs::path& native) {
  std::string p = native.string();
  for (char& c : p)
    if (c == '/') c = '\\';
  return p;
}

}  // namespace

TempDir::TempDir() {
  std::random_device rd;
  const fs::path base = fs::temp_directory_path();
  // create_directory gives false both for a name already in use and for an error, so either one
  // leads to another random name, up to 100 times. Only a folder created here is accepted, which
  // matters because the destructor deletes it.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path candidate = base / ("tovik-test-" + std::to_string(rd()) + std::to_string(attempt));
    std::error_code ec;
    if (fs::create_directory(candidate, ec)) {
      path_ = Engine(fs::absolute(candidate));
      // operator/ simply appends to path_, so the separator must already be there.
      if (path_.back() != '\\') path_ += '\\';
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

// Uses the error_code overloads so that a failed cleanup does not throw from the destructor. Each
// folder gets its permissions before the increment that descends into it.
TempDir::~TempDir() {
  std::error_code ec;
  // Read-only files and folders must not keep the tree alive.
  for (auto it = fs::recursive_directory_iterator(Native(path_), ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(Native(path_), ec);
}

std::string TempDir::operator/(const std::string& relative) const {
  std::string r = relative;
  for (char& c : r)
    if (c == '/') c = '\\';
  return path_ + r;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  const size_t slash = path.find_last_of('\\');
  // The folder part keeps its trailing "\"; a bare file name has none and skips this step.
  if (slash != std::string::npos) platform::Current().ForceFolders(path.substr(0, slash + 1));
  platform::FileStream out(path, platform::OpenMode::kCreate);
  out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
  out.Close();
}

std::string ReadFile(const std::string& path) {
  platform::FileStream in(path, platform::OpenMode::kRead);
  std::string bytes(static_cast<size_t>(in.Size()), '\0');
  in.ReadBuffer(&bytes[0], static_cast<int64_t>(bytes.size()));
  return bytes;
}

bool SetUnixTime(const std::string& path, int64_t unix_time) {
#ifdef _WIN32
  // The runtime's own setter wraps years past 2038 here.
  const HANDLE file = ::CreateFileA(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                                    nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  // Unix time 0 is 11644473600 seconds after 1601, which gives 116444736000000000 ticks. FILETIME
  // takes them as two 32-bit halves.
  const uint64_t ticks = static_cast<uint64_t>(unix_time + 11644473600) * 10000000u;  // 100 ns since 1601
  FILETIME written;
  written.dwLowDateTime = static_cast<DWORD>(ticks);
  written.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
  const bool ok = ::SetFileTime(file, nullptr, nullptr, &written) != 0;
  // CloseHandle comes first in the condition so that the handle is closed even when setting the
  // time failed.
  return ::CloseHandle(file) && ok;
#else
  // utimes wants the access time and the modification time; both get the same value.
  const struct timeval times[2] = {{static_cast<time_t>(unix_time), 0}, {static_cast<time_t>(unix_time), 0}};
  return ::utimes(Native(path).c_str(), times) == 0;
#endif
}

bool PathExists(const std::string& path) {
  return platform::Current().GetAttributes(path) != platform::kAttrInvalid;
}

std::string RandomBytes(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  // Xorshift never leaves a state of zero, so seed 0 is replaced by a fixed nonzero one.
  uint32_t x = seed ? seed : 0x9E3779B9u;
  for (size_t i = 0; i < size; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    bytes[i] = static_cast<char>(x >> 24);
  }
  return bytes;
}

std::string TextBytes(size_t size, uint32_t seed) {
  static const char* const kWords[] = {"archive ", "entry ",   "deflate ", "window ", "the ",
                                       "of ",      "header\n", "folder ",  "data ",   "zip "};
  std::string text;
  uint32_t x = seed ? seed : 12345u;
  while (text.size() < size) {
    x = x * 1103515245u + 12345u;
    // The index comes from the upper bits because the low bits of this kind of generator repeat
    // after short periods.
    text += kWords[(x >> 16) % 10];
  }
  // The last word may run past the end; the cut makes the length exact.
  text.resize(size);
  return text;
}

}  // namespace tovik::testing
