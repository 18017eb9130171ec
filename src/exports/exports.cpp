// The library's six exported functions. Each working export creates one
// component, configures it from its arguments, runs one operation and frees
// it again; no exception ever reaches the host.
#include <exception>
#include <string>
#include <vector>

#define TOVIK_BUILDING_LIBRARY
#include "tovik.h"

#include "engine/brevka.h"
#include "exports/arguments.h"
#include "platform/platform.h"
#include "support/file_util.h"
#include "support/text.h"

#if defined(_WIN32) && !defined(_WIN64)
// Hosts may call with a 4-byte aligned stack; realign for SSE code.
#define TOVIK_ENTRY __attribute__((force_align_arg_pointer))
#else
#define TOVIK_ENTRY
#endif

namespace tovik {
namespace {

TovikBool ZipToImpl(const char* files, const char* archive, TovikBool with_paths, const char* root_dir,
                    const char* password) {
  TBrevka engine;
  engine.OverwriteMode = Always;
  engine.DoAll = true;
  ApplyPathSwitch(engine, with_paths != 0);
  const std::vector<std::string> pieces = SplitFileList(ArgText(files));
  engine.FilesList.clear();
  for (const std::string& piece : pieces) {
    const std::string path = ToEnginePath(piece);
    // A piece counts when a search finds something that is not a folder;
    // old or future dates are clamped by the platform, never a reason to drop.
    if (FileExists(path)) engine.FilesList.push_back(path);
  }
  const std::string archive_name = ToEnginePath(ArgText(archive));
  if (FileExists(archive_name)) platform::Current().RemoveFile(archive_name);
  engine.SetZipName(archive_name);
  const std::string pass = ArgText(password);
  if (!IsBlank(pass)) engine.Password = pass;
  if (with_paths == 1) {
    const std::string root = NormalizeFolder(ArgText(root_dir));
    if (!IsBlank(root) && FolderExists(root)) engine.SetRootDir(root);
  }
  const int written = engine.Zip();
  return written > 0 && archive != nullptr && !pieces.empty() ? 1 : 0;
}

TovikBool UnZipToImpl(const char* archive, const char* dest_dir, TovikBool with_paths, const char* password) {
  TBrevka engine;
  engine.OverwriteMode = Always;
  engine.DoAll = true;
  const std::string folder = NormalizeFolder(ToEnginePath(ArgText(dest_dir)));
  // Without a usable destination nothing is extracted: an empty folder
  // would put entries at the root of the current drive.
  if (IsBlank(folder)) return 0;
  if (!FolderExists(folder)) ForceFolders(folder);
  if (!FolderExists(folder)) return 0;
  ApplyPathSwitch(engine, with_paths != 0);
  const std::string pass = ArgText(password);
  if (!IsBlank(pass)) engine.Password = pass;
  engine.SetZipName(ToEnginePath(ArgText(archive)));
  engine.SetDestDir(folder);
  const int extracted = engine.UnZip();
  return extracted > 0 && archive != nullptr && FolderExists(folder) ? 1 : 0;
}

}  // namespace
}  // namespace tovik

extern "C" {

TOVIK_ENTRY TovikBool TOVIK_CALL ZipTo(const char* files, const char* archive, TovikBool withPaths,
                                       const char* rootDir, const char* password) {
  try {
    return tovik::ZipToImpl(files, archive, withPaths, rootDir, password);
  } catch (...) {
    return 0;
  }
}

TOVIK_ENTRY TovikBool TOVIK_CALL UnZipTo(const char* archive, const char* destDir, TovikBool withPaths,
                                         const char* password) {
  try {
    return tovik::UnZipToImpl(archive, destDir, withPaths, password);
  } catch (...) {
    return 0;
  }
}

TOVIK_ENTRY const char* TOVIK_CALL Get_Software(void) { return "Tovik DLL Enterprise Edition"; }
TOVIK_ENTRY const char* TOVIK_CALL Get_Author(void) { return "Orvandel"; }
TOVIK_ENTRY const char* TOVIK_CALL Get_Version(void) { return "2.0 ( build 20080614 )"; }
TOVIK_ENTRY const char* TOVIK_CALL Get_Website(void) { return "https://www.tovik.example/"; }

}  // extern "C"
