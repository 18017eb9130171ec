/*
 * Holds the state one command run shares and maps names and errors between the engine and the
 * user. Building a Session sets up the console, puts the console platform in place and installs
 * the interrupt handler. During the run, Report collects problems that do not stop it, and
 * ExitStatus turns them into a status; an exception that does stop it goes through ExitStatusOf
 * instead. Interrupts are polled, so Ask and StopIfInterrupted turn the flag into EUserCanceled.
 */
#include "session.h"

#include "exit_codes.h"
#include "password.h"
#include "paths.h"
#include "support/file_util.h"
#include "support/path_names.h"
#include "support/text.h"
#include "support/wildcard.h"
#include "support/zip_errors.h"
#include "terminal.h"

namespace tovik::cli {

// Members are built in declaration order, and that order matters: platform_ uses console_ and
// interactive_, scoped_ takes the address of platform_, and current_folder_ is read through
// platform::Current() after scoped_ exists. The lambda captures this, which is one reason a
// Session must not be copied.
Session::Session(Verbosity verbosity)
    : verbosity_(verbosity),
      interactive_(IsTerminal(StdStream::kIn)),
      console_(IsTerminal(StdStream::kErr) && verbosity != Verbosity::kQuiet),
      platform_(platform::SystemPlatform(), console_,
                interactive_ ? ConsolePlatform::AskFunction(
                                   [this](const std::string& question) { return Ask(question); })
                             : ConsolePlatform::AskFunction()),
      scoped_(&platform_),
      current_folder_(CleanPath(platform::Current().CurrentFolder())) {
  InstallInterruptHandler();
}

void Session::Report(Problem kind, const std::string& text) {
  console_.Problem(text);
  ++problems_;
  // Problem values are ordered by severity and double as exit statuses: a kBadPassword (4)
  // followed by a kLeftOut (1) still ends as 4.
  if (kind > worst_) worst_ = kind;
}

// The count decides first, because worst_ starts at kLeftOut and would give a run without problems
// the status 1.
int Session::ExitStatus() const { return problems_ == 0 ? kExitOk : static_cast<int>(worst_); }

std::optional<std::string> Session::Ask(const std::string& question) {
  console_.Ask(question);
  std::string line;
  bool got = ReadAnswerLine(&line);
  // Tested before got, since an interrupted read also returns false and would otherwise pass for
  // the end of input.
  if (Interrupted()) throw EUserCanceled("interrupted");
  if (!got) return std::nullopt;
  return line;
}

std::string Session::ShowPath(const std::string& engine_path) const {
  std::string path = engine_path;
  if (IsAbsolutePath(path) && IsInside(path, current_folder_) && path.size() > current_folder_.size()) {
    size_t cut = current_folder_.size();
    // Skips the separator after the folder: with "C:\w", "C:\w\a.txt" is cut at 5 and shows
    // "a.txt". A root already ends in one.
    if (current_folder_.back() != '\\') ++cut;
    path = path.substr(cut);
  }
  while (path.compare(0, 2, ".\\") == 0) path = path.substr(2);
  return Printable(ToUserPath(path));
}

std::string ShowEntry(const TZipHeaderInfo& entry) { return Printable(ToEntryName(entry.FullName())); }

void StopIfInterrupted() {
  if (Interrupted()) throw EUserCanceled("interrupted");
}

int ExitStatusOf(const std::exception& error, bool writing) {
  if (const auto* tool = dynamic_cast<const ToolError*>(&error)) return tool->code();
  if (dynamic_cast<const EUserCanceled*>(&error)) return kExitCanceled;
  if (dynamic_cast<const ENotEnoughRoom*>(&error) || dynamic_cast<const ECantWriteUCF*>(&error) ||
      dynamic_cast<const EArchiveLimit*>(&error) || dynamic_cast<const EWriteError*>(&error) ||
      dynamic_cast<const EFCreateError*>(&error))
    return kExitWriteError;
  if (dynamic_cast<const EBadZipFile*>(&error) || dynamic_cast<const ENotAZipFile*>(&error) ||
      dynamic_cast<const EIncompleteZip*>(&error) || dynamic_cast<const EFatalUnzipError*>(&error) ||
      dynamic_cast<const EBiggerThanUncompressed*>(&error))
    return kExitBadArchive;
  // Errors of no listed type, such as plain stream errors, are judged by what the run was doing.
  return writing ? kExitWriteError : kExitBadArchive;
}

std::string ArchiveToRead(const std::string& user_name) {
  std::string name = ToEnginePath(user_name);
  if (FileExists(name)) return name;
  // Only a name without an extension gets a second try: "a" may open "a.zip", but "a.b" is never
  // tried as "a.b.zip".
  if (ExtractFileExt(name).empty() && FileExists(name + ".zip")) return name + ".zip";
  if (FolderExists(name)) throw ToolError(kExitBadArchive, user_name + ": is a folder, not an archive");
  throw ToolError(kExitBadArchive, user_name + ": no such archive");
}

bool EntryMatches(const std::string& pattern, const TZipHeaderInfo& entry) {
  // The pattern is turned to "\" first because FullName() uses that separator inside.
  return IsMatch(LowerAscii(ToEnginePath(pattern)), LowerAscii(entry.FullName()));
}

}  // namespace tovik::cli
