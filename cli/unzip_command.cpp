// tovik unzip and tovik test: one extraction run of TUnBrevka, writing
// files below the destination, or (test) checking every entry with
// TestOnly so that nothing is written anywhere.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.h"
#include "engine/brevka.h"
#include "exit_codes.h"
#include "password.h"
#include "paths.h"
#include "session.h"
#include "support/file_util.h"
#include "support/messages.h"
#include "support/zip_errors.h"
#include "terminal.h"

namespace tovik::cli {
namespace {

// OnBadCRC uses this to tell an entry that could not be decoded from one that is damaged: 0 to 6
// and 8 pass, while 7 and 9 upwards count as unsupported.
bool KnownMethod(uint16_t method) { return method <= 6 || method == 8; }

// The options of both commands in one shape, so that Extract has a single path. A field that
// RunTest leaves alone keeps the default given here.
struct Extraction {
  bool test = false;
  std::string archive;  // as typed
  // Empty means the current folder, and the summary then names no destination.
  std::string destination;
  bool junk_folders = false;
  OverwriteChoice overwrite = OverwriteChoice::kNever;
  PasswordSource password;
  Verbosity verbosity = Verbosity::kNormal;
  // Empty selects every entry.
  std::vector<std::string> patterns;
};

// The entry at a SortedView index, when there is one.
const TZipHeaderInfo* EntryOrNull(TUnBrevka& engine, int index) {
  // The callbacks fall back to the reported name or number when this answers null, so an index
  // outside the view never reaches Entry.
  if (!engine.SortedView || index < 0 || index >= engine.SortedView->Count()) return nullptr;
  return engine.SortedView->Entry(index);
}

// Sets the engine up, hooks its callbacks to the session, runs UnZip once and turns what was
// reported into the exit status. Exceptions from inside the try block end in the handler below,
// which prints one message and answers a status instead of letting them escape.
int Extract(const Extraction& x) {
  Session session(x.verbosity);
  // The password and the engine live outside the try block so that the handler can still wipe both
  // copies.
  std::string password;
  TUnBrevka engine;
  // Starts as the typed name, so an error thrown by ArchiveToRead still has an archive to name.
  std::string shown_archive = x.archive;
  try {
    std::string archive = ArchiveToRead(x.archive);
    shown_archive = session.ShowPath(archive);

    std::string destination = ".";
    // A test keeps "." and creates no folder.
    if (!x.test) {
      if (!x.destination.empty()) destination = CleanPath(ToEnginePath(x.destination));
      if (!FolderExists(destination) && !ForceFolders(destination))
        throw ToolError(kExitWriteError, x.destination + ": the folder cannot be created");
    }
    if (x.password.Given()) password = ObtainPassword(x.password, false);

    // A damaged archive (no end record, a broken central directory) is
    // rebuilt from its local headers rather than refused.
    engine.IncompleteZipMode = izAssumeBad;
    engine.SetZipName(archive);
    engine.SetDestDir(destination);
    engine.RecreateDirs = x.test || !x.junk_folders;
    engine.TestOnly = x.test;
    switch (x.overwrite) {
      case OverwriteChoice::kAlways:
        engine.OverwriteMode = Always;
        break;
      case OverwriteChoice::kNewer:
        engine.OverwriteMode = ifNewer;
        break;
      case OverwriteChoice::kAsk:
        // With nobody to answer the question, existing files are kept.
        engine.OverwriteMode = session.Interactive() ? Prompt : Never;
        break;
      case OverwriteChoice::kNever:
        engine.OverwriteMode = Never;
        break;
    }
    if (x.test) engine.OverwriteMode = Always;  // nothing is written, so nothing is in the way
    // Once the mode or the user has chosen to replace a file, its read-only
    // attribute (often carried by archives made on Windows) does not stop it.
    engine.ReplaceReadOnly = true;
    // A list of patterns rather than DoAll, so that the selected count and
    // the extracted count agree (DoAll still visits deselected folders).
    if (x.patterns.empty()) {
      engine.FilesList = {"*"};
    } else {
      for (const std::string& pattern : x.patterns) engine.FilesList.push_back(ToEnginePath(pattern));
    }
    engine.Password = password;

    // Filled in by OnStartUnZipInfo during UnZip and compared with its result afterwards; it stays
    // 0 if that callback does not run.
    int selected = 0;
    // At most one of these two becomes true, because the handler returns early once either is set.
    // They hold for the rest of the run.
    bool overwrite_all = false;
    bool overwrite_none = false;
    engine.OnStartUnZipInfo = [&](TUnBrevka&, int count, int64_t, bool&) { selected = count; };
    engine.OnStartUnZip = [&](TUnBrevka&, int, std::string&, bool&) { StopIfInterrupted(); };
    engine.OnTotalPercentDone = [&](TUnBrevka&, int percent) {
      StopIfInterrupted();
      session.console().Progress(percent);
    };
    engine.OnPromptForOverwrite = [&](TUnBrevka&, bool& overwrite, int, std::string& path) {
      if (overwrite_all || overwrite_none) {
        overwrite = overwrite_all;
        return;
      }
      // An unknown answer asks again. Case matters for n only: "n" keeps this file, "N" keeps this
      // and all later ones, while "a" and "A" both mean all. "Y" is not accepted and repeats the
      // question.
      for (;;) {
        std::optional<std::string> answer =
            session.Ask("replace " + session.ShowPath(path) + "? [y]es, [n]o, [A]ll, [N]one: ");
        // No answer at all counts as "none", so a closed input cannot loop here or replace a file.
        if (!answer || *answer == "N" || *answer == "none") {
          overwrite_none = true;
          overwrite = false;
          return;
        }
        if (*answer == "y" || *answer == "yes") {
          overwrite = true;
          return;
        }
        if (*answer == "n" || *answer == "no") {
          overwrite = false;
          return;
        }
        if (*answer == "A" || *answer == "a" || *answer == "all") {
          overwrite_all = true;
          overwrite = true;
          return;
        }
      }
    };
    engine.OnSkippingFile = [&](TUnBrevka&, TSkipReason reason, const std::string& name, int index, bool&) {
      const TZipHeaderInfo* entry = EntryOrNull(engine, index);
      std::string shown = entry ? ShowEntry(*entry) : Printable(ToEntryName(name));
      // Reasons without a case print nothing here; the count check after UnZip covers entries lost
      // without any report.
      switch (reason) {
        case srBadPassword:
          // The wording depends on the password obtained before the run, not on one typed later at
          // the prompt.
          session.Report(Problem::kBadPassword,
                         shown + (password.empty() ? ": encrypted; give the password with -e or --password-file"
                                                   : ": wrong password"));
          break;
        case srNoOverwrite:
          session.Report(Problem::kLeftOut, session.ShowPath(name) + ": exists; not overwritten");
          break;
        case srCreateError:
          session.Report(Problem::kLeftOut, session.ShowPath(name) + ": cannot be created; not extracted");
          break;
        case srFileOpenError:
          session.Report(Problem::kLeftOut, shown + ": cannot be opened; skipped");
          break;
      }
    };
    // Asked on the terminal, a wrong password may be typed again; Enter
    // gives up and the entry is skipped (as every later one with it).
    bool stop_asking = false;
    if (x.password.ask) {
      engine.OnBadPassword = [&](TUnBrevka&, int index, std::string& offered) {
        // Returning with `offered` untouched supplies no new password.
        if (stop_asking) return;
        const TZipHeaderInfo* entry = EntryOrNull(engine, index);
        session.console().ClearProgress();
        std::string again;
        SecretStatus status = ReadSecret(
            (entry ? ShowEntry(*entry) : std::string("entry")) + ": wrong password; try another (Enter to skip): ",
            &again);
        // An interrupt ends the whole run through the handler below, whereas an empty answer only
        // gives up on passwords.
        if (status == SecretStatus::kInterrupted) throw EUserCanceled("interrupted");
        if (status != SecretStatus::kOk || again.empty()) {
          stop_asking = true;
          Wipe(&again);
          return;
        }
        offered = again;
        Wipe(&again);
      };
    }
    engine.OnBadCRC = [&](TUnBrevka&, uint32_t computed, uint32_t stored, int index) {
      const TZipHeaderInfo* entry = EntryOrNull(engine, index);
      std::string shown = entry ? ShowEntry(*entry) : "entry " + std::to_string(index);
      // Tested first, since an entry with an unsupported method also arrives here and its CRC
      // figures would mislead.
      if (entry && !KnownMethod(entry->CompressionMethod)) {
        session.Report(Problem::kBadData,
                       shown + ": unsupported compression method " + std::to_string(entry->CompressionMethod));
        return;
      }
      // The text needs 38 bytes with its terminator: 21 fixed characters, two numbers of eight
      // digits and the zero.
      char figures[64];
      std::snprintf(figures, sizeof figures, " (stored %08x, computed %08x)", stored, computed);
      session.Report(Problem::kBadData, shown + ": bad CRC or damaged data" + figures);
    };
    engine.OnEndUnZip = [&](TUnBrevka&, int index, const std::string& path) {
      if (!session.Verbose()) return;
      if (x.test) {
        const TZipHeaderInfo* entry = EntryOrNull(engine, index);
        session.console().Out("  OK: " + (entry ? ShowEntry(*entry) : session.ShowPath(path)));
      } else {
        session.console().Out("  extracted: " + session.ShowPath(path));
      }
    };
    // The "Unknown Compression Method" box: the entry is named by OnBadCRC.
    session.console_platform().Silence(MessageText(kMsgUnknownMethod));

    int extracted = engine.UnZip();
    session.console().ClearProgress();
    // UnZip has returned, so neither copy is needed for the reports below.
    Wipe(&engine.Password);
    Wipe(&password);

    if (engine.Rebuilt)
      session.Report(Problem::kDamaged, shown_archive +
                                ": damaged archive (no usable central directory); the entries were found by scanning "
                                "its local headers");
    for (const std::string& pattern : x.patterns) {
      bool found = false;
      // Matches against the whole directory, not against what was extracted, so a pattern whose
      // only entry was skipped is not also reported as matching nothing.
      for (int i = 0; i < engine.Count() && !found; ++i) found = EntryMatches(pattern, engine.EntryAt(i));
      if (!found) session.Report(Problem::kLeftOut, pattern + ": no entry matches");
    }
    // Only when nothing more exact was reported: with 5 selected, 3 extracted and no problem
    // noted, this says "2 of 5 entries were not extracted".
    if (extracted < selected && session.problems() == 0)
      session.Report(Problem::kLeftOut, std::to_string(selected - extracted) + " of " + std::to_string(selected) +
                                            " entries were not " + (x.test ? "checked" : "extracted"));
    if (!session.Quiet()) {
      std::string summary = shown_archive + ": ";
      if (x.test) {
        // With 5 selected and 4 extracted, the summary reads "1 of 5 entries failed". Zero or a
        // negative difference counts as all OK.
        int failed = selected - extracted;
        if (selected == 0)
          summary += "no entries to check";
        else if (failed <= 0)
          summary += selected == 1 ? "1 entry OK" : std::to_string(selected) + " entries OK";
        else
          summary += std::to_string(failed) + " of " + std::to_string(selected) + " entries failed";
      } else {
        summary += std::to_string(extracted) + (extracted == 1 ? " entry" : " entries") + " extracted";
        if (!x.destination.empty()) summary += " to " + session.ShowPath(destination);
      }
      session.console().Out(summary);
    }
    return session.ExitStatus();
  } catch (const std::exception& error) {
    Wipe(&engine.Password);
    Wipe(&password);
    session.console().ClearProgress();
    // A ToolError carries its complete message; other exceptions get the archive's name in front.
    const bool tool_error = dynamic_cast<const ToolError*>(&error) != nullptr;
    session.console().Problem(tool_error ? error.what() : shown_archive + ": " + error.what());
    return ExitStatusOf(error, false);
  }
}

}  // namespace

int RunUnzip(const UnzipOptions& options) {
  Extraction x;
  x.archive = options.archive;
  x.destination = options.destination;
  x.junk_folders = options.junk_folders;
  x.overwrite = options.overwrite;
  x.password = options.password;
  x.verbosity = options.verbosity;
  x.patterns = options.patterns;
  return Extract(x);
}

// Destination, junk_folders and overwrite stay at their defaults, because Extract ignores the
// first two in a test and replaces the third with Always.
int RunTest(const TestOptions& options) {
  Extraction x;
  x.test = true;
  x.archive = options.archive;
  x.password = options.password;
  x.verbosity = options.verbosity;
  x.patterns = options.patterns;
  return Extract(x);
}

}  // namespace tovik::cli
