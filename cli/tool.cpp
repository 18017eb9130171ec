// The tool's entry point: the command word, help, the version, and the
// usage errors of every command.
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "commands.h"
#include "exit_codes.h"
#include "help.h"
#include "tovik.h"

namespace tovik::cli {
namespace {

// A null command means that no valid command word was found, so the message and hint are the
// general ones.
void PrintUsageError(const char* command, const std::string& message) {
  if (command)
    std::fprintf(stderr, "tovik %s: %s\n%s\n", command, message.c_str(), UsageHint(command).c_str());
  else
    std::fprintf(stderr, "tovik: %s\n%s\n", message.c_str(), UsageHint(nullptr).c_str());
}

bool IsHelpWord(const std::string& word) { return word == "help" || word == "-h" || word == "--help"; }

// Each case parses its own options before anything runs. A help option breaks out of the switch to
// the shared help text at the end, so the command itself is not started. The parsers' UsageError
// is left to RunTool, which knows the command's name.
int RunCommand(Command command, const std::vector<std::string>& args) {
  switch (command) {
    case Command::kZip: {
      ZipOptions options = ParseZipOptions(args);
      if (options.help) break;
      return RunZip(options);
    }
    case Command::kUnzip: {
      UnzipOptions options = ParseUnzipOptions(args);
      if (options.help) break;
      return RunUnzip(options);
    }
    case Command::kList: {
      ListOptions options = ParseListOptions(args);
      if (options.help) break;
      return RunList(options);
    }
    case Command::kTest: {
      TestOptions options = ParseTestOptions(args);
      if (options.help) break;
      return RunTest(options);
    }
  }
  std::fputs(CommandHelp(command).c_str(), stdout);
  return kExitOk;
}

}  // namespace

// Tests the first word in a fixed order: version, help, then a command name. Help that was asked
// for goes to stdout with kExitOk.
int RunTool(const std::vector<std::string>& args) {
  if (args.empty()) {
    // Running without arguments counts as a usage error, so the same help text goes to stderr and
    // keeps stdout empty for a caller that captures it.
    std::fputs(MainHelp().c_str(), stderr);
    return kExitUsage;
  }
  const std::string& word = args[0];
  if (word == "--version" || word == "version") {
    std::printf("tovik %s\n%s\n%s\n%s\n", Get_Version(), Get_Software(), Get_Author(), Get_Website());
    return kExitOk;
  }
  if (IsHelpWord(word)) {
    // Only the word right after "help" is looked at; further words are ignored.
    if (args.size() < 2) {
      std::fputs(MainHelp().c_str(), stdout);
      return kExitOk;
    }
    std::optional<Command> command = CommandNamed(args[1]);
    if (!command) {
      PrintUsageError(nullptr, "no command named '" + args[1] + "'");
      return kExitUsage;
    }
    std::fputs(CommandHelp(*command).c_str(), stdout);
    return kExitOk;
  }
  std::optional<Command> command = CommandNamed(word);
  if (!command) {
    // The wording follows the first character: "-x" is called an unknown option, while a lone "-"
    // or "foo" is called an unknown command.
    PrintUsageError(nullptr, (word.size() > 1 && word[0] == '-' ? "unknown option '" : "unknown command '") +
                                 word + "'");
    return kExitUsage;
  }
  try {
    // The command word is dropped, so the option parsers see only what follows it: "zip a b"
    // passes on "a" and "b".
    return RunCommand(*command, std::vector<std::string>(args.begin() + 1, args.end()));
  } catch (const UsageError& error) {
    // The command is known by now, so the message and hint name it, unlike the two calls above
    // that pass nullptr.
    PrintUsageError(CommandName(*command), error.what());
    return kExitUsage;
  }
}

}  // namespace tovik::cli
