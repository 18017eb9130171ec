// tovik list: the loaded directory of TUnBrevka in the chosen SortMode.
#include <string>
#include <vector>

#include "commands.h"
#include "engine/brevka.h"
#include "exit_codes.h"
#include "listing.h"
#include "password.h"
#include "paths.h"
#include "session.h"

namespace tovik::cli {

// Prints the archive comment, one row per selected entry and the totals, and only then reports
// problems, so they follow the table instead of interrupting it. Those reports do not stop the
// run; an exception does, and its status comes from ExitStatusOf.
int RunList(const ListOptions& options) {
  Session session(Verbosity::kNormal);
  Console& console = session.console();
  TUnBrevka engine;
  // Declared outside the try block so the handler can name the archive; it holds the name as typed
  // until ArchiveToRead has returned.
  std::string shown_archive = options.archive;
  try {
    std::string archive = ArchiveToRead(options.archive);
    shown_archive = session.ShowPath(archive);
    engine.IncompleteZipMode = izAssumeBad;
    engine.SortMode = options.sort;
    engine.SetZipName(archive);
    engine.ReadZip();

    console.Out("Archive: " + shown_archive);
    for (const std::string& line : PrintableLines(engine.GetZipComment())) console.Out(line);
    console.Out(ListHeader());
    console.Out(ListRule());
    uint64_t total_size = 0;
    uint64_t total_compressed = 0;
    int shown = 0;
    bool any_encrypted = false;
    std::vector<bool> pattern_used(options.patterns.size(), false);
    for (int i = 0; i < engine.Count(); ++i) {
      const TZipHeaderInfo& entry = engine.EntryAt(i);
      if (!options.patterns.empty()) {
        bool selected = false;
        // The loop does not stop at the first match, because every pattern that fits must be
        // marked as used. With "*.txt" and "a*", an archive holding just a.txt satisfies both;
        // stopping early would report "a*" as matching nothing.
        for (size_t p = 0; p < options.patterns.size(); ++p) {
          if (EntryMatches(options.patterns[p], entry)) {
            pattern_used[p] = true;
            selected = true;
          }
        }
        if (!selected) continue;
      }
      ListRow row;
      row.size = entry.UncompressedSize;
      row.compressed = entry.CompressedSize;
      row.method = entry.CompressionMethod;
      row.flags = entry.Flags;
      row.dos_time = entry.LastModFileDateTime;
      row.crc = entry.Crc32;
      row.name = ShowEntry(entry);
      console.Out(FormatListRow(row));
      if (entry.HasComment())
        for (const std::string& line : PrintableLines(engine.FileCommentAt(i))) console.Out("    " + line);
      // Entries skipped by the patterns never get here, so the totals cover the printed rows only.
      total_size += row.size;
      total_compressed += row.compressed;
      any_encrypted = any_encrypted || entry.Encrypted();
      ++shown;
    }
    console.Out(ListRule());
    console.Out(FormatListTotals(total_size, total_compressed, shown));
    if (any_encrypted) console.Out("(* encrypted)");

    if (engine.Rebuilt)
      session.Report(Problem::kDamaged, shown_archive +
                      ": damaged archive (no usable central directory); the entries were found by scanning its "
                      "local headers");
    for (size_t p = 0; p < options.patterns.size(); ++p)
      if (!pattern_used[p]) session.Report(Problem::kLeftOut, options.patterns[p] + ": no entry matches");
    return session.ExitStatus();
  } catch (const std::exception& error) {
    // A ToolError's text is printed as it stands; other errors get the archive's name in front.
    const bool tool_error = dynamic_cast<const ToolError*>(&error) != nullptr;
    console.Problem(tool_error ? error.what() : shown_archive + ": " + error.what());
    return ExitStatusOf(error, false);
  }
}

}  // namespace tovik::cli
