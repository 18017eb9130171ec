// Fuzz target: the directory reader and the extraction of one archive.
//
// The first input byte chooses the settings (incomplete mode, folders,
// password, test mode, sort order, ".EXE" name); the rest is the archive,
// written to a temporary folder and extracted below its "out" folder. Any
// engine error is a fine answer; a crash, a hang, a sanitizer report, an
// exception outside the engine's family or a file outside "out" is a
// finding.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

#include "engine/brevka.h"
#include "platform/errors.h"
#include "platform/file_stream.h"
#include "platform/platform.h"

namespace {

namespace fs = std::filesystem;

constexpr uint32_t kMaxEntrySize = 1 << 22;

const fs::path& WorkFolder() {
  static const fs::path folder = [] {
    fs::path p = fs::temp_directory_path() / ("tovik-reader-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(p);
    return p;
  }();
  return folder;
}

std::string EnginePath(const fs::path& p) {
  std::string s = p.string();
  for (char& c : s)
    if (c == '/') c = '\\';
  return s;
}

void CheckNothingOutside(const fs::path& work) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(work, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string rel = fs::relative(it->path(), work).generic_string();
    if (rel == "out" || rel.rfind("out/", 0) == 0 || rel == "f.zip" || rel == "f.EXE") continue;
    std::fprintf(stderr, "written outside the destination: %s\n", rel.c_str());
    std::abort();
  }
}

void Clean(const fs::path& work) {
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(work, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec))
    fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  fs::remove_all(work / "out", ec);
  fs::remove(work / "f.zip", ec);
  fs::remove(work / "f.EXE", ec);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t options = data[0];
  const fs::path work = WorkFolder();
  const fs::path archive = work / ((options & 0x40) ? "f.EXE" : "f.zip");
  {
    tovik::platform::FileStream out(EnginePath(archive), tovik::platform::OpenMode::kCreate);
    out.WriteBuffer(data + 1, static_cast<int64_t>(size - 1));
    out.Close();
  }
  {
    tovik::TUnBrevka z;
    z.DoProcessMessages = false;
    z.IncompleteZipMode = static_cast<tovik::TIncompleteZipMode>((options & 3) % 3);
    z.RecreateDirs = (options & 4) != 0;
    if (options & 8) z.Password = "pw";
    z.TestOnly = (options & 0x10) != 0;
    z.SortMode = (options & 0x20) ? tovik::ByName : tovik::ByNone;
    z.DoAll = true;
    z.OverwriteMode = tovik::Always;
    z.ReplaceReadOnly = (options & 0x80) != 0;
    // A decompression bomb guard, as fuzz targets of decoders keep: the
    // sizes come from the input, and an entry that claims gigabytes would
    // only measure the disk.
    z.OnStartUnZip = [](tovik::TUnBrevka& sender, int index, std::string&, bool& skip) {
      skip = sender.EntryAt(index).UncompressedSize > kMaxEntrySize;
    };
    try {
      z.SetZipName(EnginePath(archive));
      z.SetDestDir(EnginePath(work / "out"));
      z.UnZip();
      // The accessors over whatever was loaded.
      z.SetZipName(EnginePath(archive));
      z.ReadZip();
      for (int i = 0; i < z.Count() && i < 64; ++i) {
        z.FileNameAt(i);
        z.DateTimeAt(i);
        z.FileCommentAt(i);
      }
      z.GetZipComment();
    } catch (const tovik::Exception&) {
    }
  }
  CheckNothingOutside(work);
  Clean(work);
  return 0;
}
