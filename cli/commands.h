// The four commands over the engine, and the tool's entry point.
#ifndef TOVIK_CLI_COMMANDS_H_
#define TOVIK_CLI_COMMANDS_H_

#include <string>
#include <vector>

#include "command_line.h"

namespace tovik::cli {

// Each answers the exit status (exit_codes.h).
int RunZip(const ZipOptions& options);
int RunUnzip(const UnzipOptions& options);
int RunList(const ListOptions& options);
int RunTest(const TestOptions& options);

// The whole tool: `args` without the program name.
int RunTool(const std::vector<std::string>& args);

}  // namespace tovik::cli

#endif  // TOVIK_CLI_COMMANDS_H_
