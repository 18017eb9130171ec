// What every command's run shares: the console and the console platform
// installed for the engine, the interrupt key, the tally of problems that
// decides the exit status, and the names shown to the user.
#ifndef TOVIK_CLI_SESSION_H_
#define TOVIK_CLI_SESSION_H_

#include <exception>
#include <optional>
#include <string>

#include "command_line.h"
#include "console.h"
#include "console_platform.h"
#include "format/header_info.h"
#include "platform/platform.h"

namespace tovik::cli {

// The kinds of problem a run can meet and go on, from the least serious;
// each is the exit status it leads to.
enum class Problem : int {
  kLeftOut = 1,      // a file or entry left out (missing, skipped, not matched)
  kDamaged = 3,      // the archive was damaged and its entries were recovered
  kBadPassword = 4,  // an entry's password was wrong or missing
  kBadData = 5,      // an entry failed its CRC or could not be decoded
};

class Session {
 public:
  // Progress is drawn when stderr is a terminal and the run is not quiet;
  // questions are asked when stdin is a terminal.
  explicit Session(Verbosity verbosity);
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Console& console() { return console_; }
  Verbosity verbosity() const { return verbosity_; }
  bool Quiet() const { return verbosity_ == Verbosity::kQuiet; }
  bool Verbose() const { return verbosity_ == Verbosity::kVerbose; }
  // A person can answer questions on standard input.
  bool Interactive() const { return interactive_; }
  ConsolePlatform& console_platform() { return platform_; }

  // The current folder, as an absolute engine path without a final "\".
  const std::string& current_folder() const { return current_folder_; }

  // Names one problem on stderr and remembers its kind.
  void Report(Problem kind, const std::string& text);
  int problems() const { return problems_; }
  // The exit status of a run that went to its end.
  int ExitStatus() const;

  // A question answered with one line of standard input; nullopt at the end
  // of input. Raises EUserCanceled when the interrupt key was pressed.
  std::optional<std::string> Ask(const std::string& question);

  // A disk path from the engine as shown: relative to the current folder
  // when inside it, "./" dropped, the system's separators, printable.
  std::string ShowPath(const std::string& engine_path) const;

 private:
  Verbosity verbosity_;
  bool interactive_;
  Console console_;
  ConsolePlatform platform_;
  platform::ScopedPlatform scoped_;
  std::string current_folder_;
  int problems_ = 0;
  Problem worst_ = Problem::kLeftOut;
};

// An entry's stored name as shown: "/" separators, printable.
std::string ShowEntry(const TZipHeaderInfo& entry);

// Called from the engine's events: raises EUserCanceled("interrupted") once
// the interrupt key has been pressed, so the engine stops and cleans up.
void StopIfInterrupted();

// The exit status and the one line for an error that stopped a run.
// `writing`: the run was making an archive (stream errors are then write
// errors rather than an unreadable archive).
int ExitStatusOf(const std::exception& error, bool writing);

// The archive named by the user for reading, as an engine path: as given,
// or with ".zip" added when that exists and the name has no extension.
// Raises ToolError (kExitBadArchive) when there is no such file.
std::string ArchiveToRead(const std::string& user_name);

// Whether an entry's stored name fits a user pattern ("/" or "\"), by the
// engine's selection rule: both lower-cased, the pattern covering the whole
// folder and name.
bool EntryMatches(const std::string& pattern, const TZipHeaderInfo& entry);

}  // namespace tovik::cli

#endif  // TOVIK_CLI_SESSION_H_
