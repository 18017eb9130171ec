// The tool's help texts.
#ifndef TOVIK_CLI_HELP_H_
#define TOVIK_CLI_HELP_H_

#include <string>

#include "command_line.h"

namespace tovik::cli {

// "tovik help": the commands and the exit status.
std::string MainHelp();
// "tovik help <command>" and "<command> -h".
std::string CommandHelp(Command command);
// The one-line reminder after a usage error.
std::string UsageHint(const char* command);

}  // namespace tovik::cli

#endif  // TOVIK_CLI_HELP_H_
