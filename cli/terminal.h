// The terminal as the tool sees it: whether a standard stream is a
// terminal, its width, a line read without echo for passwords, and the
// interrupt key. This is the only part of the tool that talks to the
// operating system directly (terminal_posix.cpp, terminal_win32.cpp); files
// and folders go through the engine's platform layer.
#ifndef TOVIK_CLI_TERMINAL_H_
#define TOVIK_CLI_TERMINAL_H_

#include <string>

namespace tovik::cli {

enum class StdStream { kIn, kOut, kErr };

bool IsTerminal(StdStream stream);

// Columns of the terminal behind stderr; 80 when unknown.
int TerminalWidth();

enum class SecretStatus {
  kOk,
  kNoTerminal,   // no controlling terminal (or console) to ask on
  kInterrupted,  // the interrupt key was pressed while typing
  kEnd,          // the terminal reported end of input before a line ended
};

// Shows `prompt` on the controlling terminal (not on a redirected stream),
// reads one line with echo switched off and restores the terminal's state
// on every path. The line end is not part of *secret.
SecretStatus ReadSecret(const std::string& prompt, std::string* secret);

// One line from standard input without its line end; false at the end of
// input or when interrupted.
bool ReadAnswerLine(std::string* line);

// Catches the interrupt key (Ctrl-C) for the rest of the run: the first
// press only sets a flag that the operations poll, so they can stop and
// clean up; a second press ends the process at once.
void InstallInterruptHandler();
bool Interrupted();

}  // namespace tovik::cli

#endif  // TOVIK_CLI_TERMINAL_H_
