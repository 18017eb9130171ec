// Getting a password without it ever appearing on the command line, on the
// screen, in a log or in a file of the tool's own: asked on the terminal with
// echo off, or read from a file the user keeps (or standard input, "-").
#ifndef TOVIK_CLI_PASSWORD_H_
#define TOVIK_CLI_PASSWORD_H_

#include <string>

#include "command_line.h"

namespace tovik::cli {

// A failure that ends the run with `code`; the text is the one line shown.
class ToolError : public std::runtime_error {
 public:
  ToolError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

// Overwrites the text's bytes before it is released.
void Wipe(std::string* text);

// The first line of `content` (without its line end).
std::string FirstLine(const std::string& content);

// The password from `source`. Asked on the terminal, it is asked twice when
// `confirm` is set (making an archive) and both must agree. Raises ToolError:
// kExitUsage when there is no terminal, the file cannot be read, or the
// password is blank (blank means none to the engine) or the two differ;
// kExitCanceled when the interrupt key was pressed.
std::string ObtainPassword(const PasswordSource& source, bool confirm);

}  // namespace tovik::cli

#endif  // TOVIK_CLI_PASSWORD_H_
