// tovik zip: the command line becomes TBrevka settings and a FilesList.
//
// Every name is made absolute against the current folder, and stored paths
// are made relative to a root (the current folder, or --root) through
// RelativePaths. So "a/b.txt", "./a/b.txt" and "/home/me/a/b.txt" (run from
// /home/me) all store "a/b.txt", "../x" never stores a ".." component, and
// the walker's paths can be compared with the archive's own name.
#include <set>
#include <string>
#include <vector>

#include "commands.h"
#include "engine/brevka.h"
#include "exit_codes.h"
#include "listing.h"
#include "password.h"
#include "paths.h"
#include "session.h"
#include "support/dir_walker.h"
#include "support/file_util.h"
#include "support/path_names.h"
#include "support/text.h"
#include "support/zip_errors.h"

namespace tovik::cli {
namespace {

bool SamePath(const std::string& a, const std::string& b) {
#ifdef _WIN32
  return SameText(a, b);
#else
  return a == b;
#endif
}

// Whether a wildcard line finds at least one file, walked as the engine
// will walk it (folder part, then mask; "*.*" is "*").
bool WildcardFindsAFile(const std::string& absolute, bool recurse) {
  std::string folder = ExtractFilePath(absolute);
  std::string mask = ExtractFileName(absolute);
  if (mask == "*.*") mask = "*";
  if (folder.empty() || mask.empty()) return false;
  if (!HasWildcardChars(folder) && !FolderExists(folder)) return false;
  TDirSearch walk(folder, recurse, mask);
  platform::SearchRecord record;
  std::string name;
  while (walk.Next(&record, &name))
    if (!name.empty() && name.back() != '\\') return true;
  return false;
}

// An exclusion pattern as the engine matches it: one with a folder part is
// compared with the whole path, so a relative one is anchored at `base`.
std::string ExclusionPattern(const std::string& typed, const std::string& base) {
  std::string pattern = ToEnginePath(typed);
  if (pattern.find('\\') == std::string::npos || IsAbsolutePath(pattern)) return pattern;
  return CleanPath(IncludeTrailingBackslash(base) + pattern);
}

// `archive`: the engine path as typed; the parts are shown as it is.
std::string PartsNote(const Session& session, const std::string& archive, int parts) {
  std::string first = session.ShowPath(ChangeFileExt(archive, "." + ThreeDigits(1)));
  std::string last = session.ShowPath(ChangeFileExt(archive, "." + ThreeDigits(parts)));
  return "written as " + std::to_string(parts) + " parts, " + first + " to " + last + "; open " + last;
}

}  // namespace

int RunZip(const ZipOptions& o) {
  Session session(o.verbosity);
  const std::string& cwd = session.current_folder();
  std::string password;
  TBrevka engine;
  std::string split_parts_from;  // the archive whose numbered parts this run writes

  std::string archive = AbsolutePath(ToEnginePath(o.archive), cwd);
  std::string typed_archive = o.archive;
  if (ExtractFileExt(archive).empty() && !FileExists(archive) && !FolderExists(archive)) {
    archive += ".zip";
    typed_archive += ".zip";
  }
  const std::string shown_archive = session.ShowPath(ToEnginePath(typed_archive));
  try {
    if (FolderExists(archive)) throw ToolError(kExitUsage, shown_archive + ": is a folder, not an archive");
    const bool existed = FileExists(archive);
    if (!existed && o.files.empty())
      throw ToolError(kExitBadArchive, shown_archive + ": no such archive to set the comment of");
    if (!existed && o.action == zaFreshen)
      throw ToolError(kExitBadArchive, shown_archive + ": no such archive (-f only freshens an existing one)");
    if (o.split_size > 0) {
      // The parts are new files, so that a failed run can remove all it wrote.
      if (existed)
        throw ToolError(kExitUsage, shown_archive + ": exists; --split writes a new archive, so remove it first");
      std::string first_part = ChangeFileExt(archive, "." + ThreeDigits(1));
      if (FileExists(first_part))
        throw ToolError(kExitUsage, session.ShowPath(first_part) + ": exists; remove the old parts first");
      split_parts_from = archive;
    }

    std::string root = cwd;
    if (!o.root.empty()) {
      root = AbsolutePath(ToEnginePath(o.root), cwd);
      if (!FolderExists(root)) throw ToolError(kExitUsage, o.root + ": no such folder (for --root)");
    }
    std::string temp_path;
    if (!o.temp_path.empty()) {
      temp_path = AbsolutePath(ToEnginePath(o.temp_path), cwd);
      if (!FolderExists(temp_path)) throw ToolError(kExitUsage, o.temp_path + ": no such folder (for --temp-path)");
    }
    if (o.password.Given()) password = ObtainPassword(o.password, true);

    // Updating something that is not a sound archive is refused rather than
    // rebuilt, so the file stays as it is.
    engine.IncompleteZipMode = izAssumeNotAZip;
    engine.SetZipName(archive);
    engine.PackLevel = o.level;
    if (o.junk_paths) {
      engine.SetStorePaths(false);
    } else {
      engine.SetStorePaths(true);
      engine.SetRelativePaths(true);
      engine.SetRootDir(root);
    }
    engine.ZipAction = o.action;
    engine.Dispose = o.move;
    engine.NoCompressList = o.no_compress;
    const std::string& pattern_base = o.junk_paths ? cwd : root;
    for (const std::string& typed : o.exclude) engine.ExcludeList.push_back(ExclusionPattern(typed, pattern_base));
    // Without stored folders a folder entry would have an empty name.
    engine.AddDirEntriesOnRecurse = o.dir_entries && o.recurse && !o.junk_paths;
    engine.TempPath = temp_path;
    if (o.split_size > 0) {
      engine.MultiZipInfo.BlockSize = o.split_size;
      engine.MultiZipInfo.FirstBlockSize = o.split_size;
      engine.SetMultiMode(mmBlocks);
    }
    engine.Password = password;

    // The files, as FilesList lines.
    std::vector<std::string> lines;
    std::set<std::string> seen;
    auto add = [&](const std::string& line) {
      if (seen.insert(line).second) lines.push_back(line);
    };
    for (const std::string& typed : o.files) {
      std::string name = ToEnginePath(typed);
      if (name.empty()) {
        session.Report(Problem::kLeftOut, "an empty file name was given");
        continue;
      }
      std::string absolute = AbsolutePath(name, cwd);
      if (HasWildcardChars(absolute)) {
        if (!WildcardFindsAFile(absolute, o.recurse)) {
          // Every such name is a pattern to the engine, even one that exists.
          bool exists = platform::Current().GetAttributes(absolute) != platform::kAttrInvalid;
          session.Report(Problem::kLeftOut,
                         typed + (exists ? ": cannot be added by this name: * ? < > | make it a pattern"
                                         : ": no file matches"));
          continue;
        }
        // The mark fixes the recursion of this line whatever Recurse says.
        add((o.recurse ? ">" : "|") + absolute);
        continue;
      }
      if (SamePath(absolute, archive)) continue;  // never the archive itself
      uint32_t attributes = platform::Current().GetAttributes(absolute);
      if (attributes == platform::kAttrInvalid) {
        session.Report(Problem::kLeftOut, typed + ": no such file or folder");
        continue;
      }
      if (attributes & platform::kAttrDirectory) {
        // The root itself has no stored name of its own.
        bool is_root = !o.junk_paths && SamePath(absolute, root);
        std::string folder = IncludeTrailingBackslash(absolute);
        if (o.recurse) {
          if (engine.AddDirEntriesOnRecurse && !is_root) add(folder);
          add(">" + folder + "*");
        } else if (!o.junk_paths && !is_root) {
          add(folder);
          if (!session.Quiet())
            session.console().Problem(typed + ": only the folder entry is added; use -r to add what it holds");
        } else {
          session.Report(Problem::kLeftOut, typed + ": is a folder; use -r to add what it holds");
        }
        continue;
      }
      add(absolute);
    }

    // What the engine reports about single files.
    bool replacing = false;
    engine.OnNoSuchFile = [&](TUnBrevka&, const std::string& name) {
      session.Report(Problem::kLeftOut, session.ShowPath(name) + ": no such file");
    };
    engine.OnSkippingFile = [&](TUnBrevka&, TSkipReason reason, const std::string& name, int, bool&) {
      std::string why = reason == srFileOpenError   ? "cannot be opened; not added"
                        : reason == srNoOverwrite ? "has the stored name of another file; not added"
                                                  : "not added";
      session.Report(Problem::kLeftOut, session.ShowPath(name) + ": " + why);
      replacing = false;
    };
    engine.OnStartZip = [&](TUnBrevka&, const std::string&, TZipHeaderInfo&, bool&) { StopIfInterrupted(); };
    engine.OnRecursingFile = [&](TUnBrevka&, const std::string&) { StopIfInterrupted(); };
    engine.OnUpdate = [&](TUnBrevka&, TUpdateAction action, int index) {
      if (action == uaReplacing) {
        replacing = true;
        return;
      }
      if (session.Verbose() && engine.Directory && index >= 0 && index < engine.Directory->Count())
        session.console().Out(" unchanged: " + ShowEntry(*engine.Directory->Entry(index)) + " (not older than the file)");
    };
    engine.OnEndZip = [&](TUnBrevka&, const std::string&, int64_t size, int64_t compressed, int64_t) {
      const TZipHeaderInfo* entry = engine.CurrentEntry;
      if (session.Verbose() && entry) {
        std::string verb = replacing ? "  updating: " : "    adding: ";
        std::string how;
        if (entry->FileName().empty())
          how = "(folder)";
        else if (entry->CompressionMethod == 0)
          how = "(stored 0%)";
        else
          how = "(deflated " + std::to_string(SavedPercent(static_cast<uint64_t>(size),
                                                           static_cast<uint64_t>(compressed))) + "%)";
        session.console().Out(verb + ShowEntry(*entry) + " " + how);
      }
      replacing = false;
    };
    engine.OnDisposeFile = [&](TUnBrevka&, const std::string& name, bool&) {
      if (session.Verbose()) session.console().Out("  removing: " + session.ShowPath(name));
    };
    engine.OnTotalPercentDone = [&](TUnBrevka&, int percent) {
      StopIfInterrupted();
      session.console().Progress(percent);
    };
    if (o.comment && o.split_size > 0) {
      // A split archive cannot be rebuilt in place: its comment goes into
      // the end record before it is written.
      engine.OnStartZipInfo = [&](TUnBrevka&, int, int64_t, TEndCentral& end, bool&) {
        end.SetZipComment(*o.comment);
      };
    }

    int written = 0;
    if (!lines.empty()) {
      engine.FilesList = lines;
      written = engine.Zip();
      session.console().ClearProgress();
      if (!existed && written == 0 && engine.Count() == 0) {
        // Nothing was added: no empty archive is left behind.
        platform::Current().RemoveFile(engine.ZipName());
        session.Report(Problem::kLeftOut, shown_archive + ": nothing was added; no archive written");
        Wipe(&engine.Password);
        Wipe(&password);
        return session.ExitStatus();
      }
    } else if (o.files.empty()) {
      engine.ReadZip();  // the comment is set on the loaded end record
    } else {
      session.Report(Problem::kLeftOut, shown_archive + ": nothing to add; the archive is unchanged");
      Wipe(&engine.Password);
      Wipe(&password);
      return session.ExitStatus();
    }
    Wipe(&engine.Password);
    Wipe(&password);

    if (o.comment && o.split_size == 0) {
      // The archive is rebuilt with every entry copied and the new comment.
      engine.SetZipCommentText(*o.comment);
      engine.Dispose = false;
      engine.FilesList.clear();
      engine.Zip();
      session.console().ClearProgress();
    }

    if (!session.Quiet()) {
      std::string summary = shown_archive + ": " + std::to_string(written) + (written == 1 ? " file" : " files") +
                            " written, " + std::to_string(engine.Count()) +
                            (engine.Count() == 1 ? " entry" : " entries") + " in all";
      if (o.comment) summary += ", comment set";
      if (o.split_size > 0 && engine.CurrentDisk > 0)
        summary += "; " + PartsNote(session, ToEnginePath(typed_archive), engine.CurrentDisk + 1);
      session.console().Out(summary);
    }
    return session.ExitStatus();
  } catch (const std::exception& error) {
    Wipe(&engine.Password);
    Wipe(&password);
    if (!split_parts_from.empty()) {
      // The engine removes the part it was writing; the earlier ones are no
      // use without it.
      for (int part = 1; part <= engine.CurrentDisk + 1; ++part)
        platform::Current().RemoveFile(ChangeFileExt(split_parts_from, "." + ThreeDigits(part)));
    }
    session.console().ClearProgress();
    const bool tool_error = dynamic_cast<const ToolError*>(&error) != nullptr;
    session.console().Problem(tool_error ? error.what() : shown_archive + ": " + error.what());
    return ExitStatusOf(error, true);
  }
}

}  // namespace tovik::cli
