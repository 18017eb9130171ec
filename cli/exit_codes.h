// The tool's exit status. A run that stops on an error ends with that
// error's status; a run that went to its end ends with the highest status
// among the problems it met (a data error, a wrong password, a damaged
// archive whose entries were recovered, a file left out), 0 when none.
#ifndef TOVIK_CLI_EXIT_CODES_H_
#define TOVIK_CLI_EXIT_CODES_H_

namespace tovik::cli {

enum ExitCode : int {
  kExitOk = 0,           // every named file or selected entry was handled
  kExitSomeFailed = 1,   // some files or entries were left out (each named on stderr)
  kExitUsage = 2,        // bad command line, or no terminal to ask on
  kExitBadArchive = 3,   // the archive is missing, unreadable, not a ZIP file or damaged
  kExitBadPassword = 4,  // an entry's password was wrong (or none was given)
  kExitBadData = 5,      // an entry failed its CRC check or its data could not be decoded
  kExitWriteError = 6,   // the archive or an extracted file could not be written
  kExitCanceled = 7,     // stopped by the interrupt key or a declined prompt
};

}  // namespace tovik::cli

#endif  // TOVIK_CLI_EXIT_CODES_H_
