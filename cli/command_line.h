// The command line: a small option parser shared by the commands, and the
// option sets of zip, unzip, list and test.
//
// Syntax, for every command: short options may be grouped ("-rq9"); a short
// option that takes a value reads the rest of its group or the next argument
// ("-dout", "-d out"); long options take their value after "=" or as the next
// argument ("--root=src", "--root src"). Options and operands may be mixed;
// "--" ends the options. A lone "-" is an operand.
#ifndef TOVIK_CLI_COMMAND_LINE_H_
#define TOVIK_CLI_COMMAND_LINE_H_

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/settings.h"
#include "format/sorted_zip.h"

namespace tovik::cli {

// A command line the tool cannot run; the text says what is wrong. It never
// repeats an option's value, so a password typed by mistake is not shown.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

struct OptionDef {
  char short_name;        // 0 when the option has only a long name
  const char* long_name;  // nullptr when it has only a short name
  bool takes_value;
  int id;
};

struct ParsedOption {
  int id;
  std::string value;
};

struct ParsedArguments {
  std::vector<ParsedOption> options;  // in command-line order
  std::vector<std::string> operands;
};

// Raises UsageError for an unknown option, a missing value or a value given
// to an option that takes none.
ParsedArguments ParseArguments(const std::vector<std::string>& args, const std::vector<OptionDef>& defs);

enum class Command { kZip, kUnzip, kList, kTest };

// "zip"/"a", "unzip"/"x", "list"/"l", "test"/"t".
std::optional<Command> CommandNamed(const std::string& name);
const char* CommandName(Command command);

// Where a password comes from.
struct PasswordSource {
  bool ask = false;           // -e/--password: asked on the terminal
  std::string file;           // --password-file FILE ("" when none)
  bool Given() const { return ask || !file.empty(); }
};

enum class Verbosity { kQuiet, kNormal, kVerbose };

// Smallest --split size: a block must hold at least a few headers.
constexpr int64_t kMinSplitSize = 1024;

struct ZipOptions {
  bool help = false;
  int level = 6;
  bool recurse = false;
  bool junk_paths = false;
  std::string root;
  TZipAction action = zaUpdate;
  bool move = false;
  std::vector<std::string> no_compress;  // engine patterns
  std::vector<std::string> exclude;      // as typed, "/" or "\"
  bool dir_entries = false;
  std::optional<std::string> comment;
  PasswordSource password;
  Verbosity verbosity = Verbosity::kNormal;
  std::string temp_path;
  int64_t split_size = 0;  // 0: one file
  std::string archive;
  std::vector<std::string> files;
};

enum class OverwriteChoice { kAsk, kAlways, kNever, kNewer };

struct UnzipOptions {
  bool help = false;
  std::string destination;  // "" means the current folder
  bool junk_folders = false;
  OverwriteChoice overwrite = OverwriteChoice::kAsk;
  PasswordSource password;
  Verbosity verbosity = Verbosity::kNormal;
  std::string archive;
  std::vector<std::string> patterns;
};

struct ListOptions {
  bool help = false;
  TZipSortMode sort = ByNone;
  std::string archive;
  std::vector<std::string> patterns;
};

struct TestOptions {
  bool help = false;
  PasswordSource password;
  Verbosity verbosity = Verbosity::kNormal;
  std::string archive;
  std::vector<std::string> patterns;
};

// Each raises UsageError; with -h/--help only `help` is guaranteed to be set.
ZipOptions ParseZipOptions(const std::vector<std::string>& args);
UnzipOptions ParseUnzipOptions(const std::vector<std::string>& args);
ListOptions ParseListOptions(const std::vector<std::string>& args);
TestOptions ParseTestOptions(const std::vector<std::string>& args);

// The no-compression list of zip -n: ":" or ";" separated suffixes, each
// becoming "*" + suffix unless it already holds a wildcard character.
std::vector<std::string> NoCompressPatterns(const std::string& suffixes);

// --sort names: name file dir date size csize rate none.
std::optional<TZipSortMode> SortModeNamed(const std::string& name);

}  // namespace tovik::cli

#endif  // TOVIK_CLI_COMMAND_LINE_H_
