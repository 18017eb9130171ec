/*
 * Turns the arguments of zip, unzip, list and test into one options structure per command, and
 * throws UsageError with a message for the user when they make no sense. Each Parse...Options
 * function hands its option table to ParseArguments, which separates options from operands, and
 * then applies the options in the order given, so a later setting replaces an earlier one of the
 * same kind. A request for help returns at once, before values and operands are checked. Otherwise
 * the first operand becomes the archive and the rest become files or patterns.
 */
#include "command_line.h"

#include <cstring>

#include "paths.h"
#include "support/file_util.h"

namespace tovik::cli {
namespace {

// Starts with a semicolon because it is appended to an error message that is already complete.
constexpr const char kPasswordHint[] =
    "; passwords are not taken from the command line (other users and the shell history could "
    "read them): use -e to be asked, or --password-file FILE";

// Option ids; one set serves all commands.
enum OptionId : int {
  // The id of a level option is the level itself plus this base, so ids 0 to 9 must stay free of
  // other options.
  kOptLevel0 = 0,  // 0..9 are the levels
  kOptHelp = 10,
  kOptRecurse,
  kOptJunkPaths,
  kOptRoot,
  kOptUpdate,
  kOptReplace,
  kOptFreshen,
  kOptMove,
  kOptNoCompress,
  kOptExclude,
  kOptDirEntries,
  kOptComment,
  kOptAskPassword,
  kOptPasswordFile,
  kOptQuiet,
  kOptVerbose,
  kOptTempPath,
  kOptSplit,
  kOptDest,
  kOptOverwrite,
  kOptNeverOverwrite,
  kOptNewer,
  kOptSort,
  kOptPasswordOnCommandLine,
};

// Every command refuses -P (the usual spelling of a password on the command
// line) with an explanation instead of "unknown option".
const OptionDef kRefusedPassword = {'P', nullptr, true, kOptPasswordOnCommandLine};
// The fields are the short letter, the long name, whether a value follows, and the id.
const OptionDef kHelp = {'h', "help", false, kOptHelp};
const OptionDef kQuiet = {'q', "quiet", false, kOptQuiet};
const OptionDef kVerbose = {'v', "verbose", false, kOptVerbose};
// A short name of 0 means there is no short form; FindShort cannot hit it, since command-line
// arguments contain no NUL characters.
const OptionDef kPasswordFile = {0, "password-file", true, kOptPasswordFile};

// Letters belong to one command only: -n takes a list of suffixes here but is a plain switch in
// unzip. Two entries may share an id, as -e and --password do, and then behave the same.
std::vector<OptionDef> ZipOptionDefs() {
  std::vector<OptionDef> defs = {
      {'r', "recurse", false, kOptRecurse},
      {'j', "junk-paths", false, kOptJunkPaths},
      {0, "root", true, kOptRoot},
      {'u', "update", false, kOptUpdate},
      {0, "replace", false, kOptReplace},
      {'f', "freshen", false, kOptFreshen},
      {'m', "move", false, kOptMove},
      {'n', "no-compress", true, kOptNoCompress},
      {'x', "exclude", true, kOptExclude},
      {'D', "dir-entries", false, kOptDirEntries},
      {'z', "comment", true, kOptComment},
      {'e', "encrypt", false, kOptAskPassword},
      {0, "password", false, kOptAskPassword},
      kPasswordFile,
      {0, "temp-path", true, kOptTempPath},
      {0, "split", true, kOptSplit},
      kQuiet,
      kVerbose,
      kHelp,
      kRefusedPassword,
  };
  // Adds -0 to -9 as short options without a long name; '0' + 6 gives the letter '6' with id 6.
  for (int level = 0; level <= 9; ++level)
    defs.push_back({static_cast<char>('0' + level), nullptr, false, kOptLevel0 + level});
  return defs;
}

// The three overwrite options have separate ids but set the same field in ParseUnzipOptions.
std::vector<OptionDef> UnzipOptionDefs() {
  return {
      {'d', "dest", true, kOptDest},
      {'j', "junk-paths", false, kOptJunkPaths},
      {'o', "overwrite", false, kOptOverwrite},
      {'n', "never-overwrite", false, kOptNeverOverwrite},
      {0, "newer", false, kOptNewer},
      {'e', "password", false, kOptAskPassword},
      kPasswordFile,
      kQuiet,
      kVerbose,
      kHelp,
      kRefusedPassword,
  };
}

std::vector<OptionDef> ListOptionDefs() {
  return {
      {0, "sort", true, kOptSort},
      kHelp,
  };
}

std::vector<OptionDef> TestOptionDefs() {
  return {
      {'e', "password", false, kOptAskPassword},
      kPasswordFile,
      kQuiet,
      kVerbose,
      kHelp,
      kRefusedPassword,
  };
}

std::string ShortSpelling(char c) { return std::string("-") + c; }

const OptionDef* FindShort(const std::vector<OptionDef>& defs, char c) {
  for (const OptionDef& def : defs)
    if (def.short_name == c) return &def;
  return nullptr;
}

// Matches whole names only, so abbreviations are unknown options. Entries with only a short form
// have a null long name, which must be tested before the comparison.
const OptionDef* FindLong(const std::vector<OptionDef>& defs, const std::string& name) {
  for (const OptionDef& def : defs)
    if (def.long_name && name == def.long_name) return &def;
  return nullptr;
}

// Looks only at options that ParseArguments accepted, so an unknown option or a missing value is
// still reported even when help is asked for as well.
bool HelpRequested(const ParsedArguments& parsed) {
  for (const ParsedOption& option : parsed.options)
    if (option.id == kOptHelp) return true;
  return false;
}

// Handles the options every command shares; false for any other.
bool TakeCommonOption(const ParsedOption& option, PasswordSource* password, Verbosity* verbosity) {
  // A null password or verbosity pointer means the command has no such setting; the option then
  // counts as not handled and the caller rejects it.
  switch (option.id) {
    case kOptPasswordOnCommandLine:
      // The message leaves out the value, so a password typed after -P is not printed.
      throw UsageError(std::string("option '-P' is not accepted") + kPasswordHint);
    case kOptAskPassword:
      if (!password) return false;
      password->ask = true;
      return true;
    case kOptPasswordFile:
      if (!password) return false;
      // Reached with --password-file= or an empty argument as the value.
      if (option.value.empty()) throw UsageError("option '--password-file' needs a file name");
      password->file = option.value;
      return true;
    case kOptQuiet:
      if (!verbosity) return false;
      *verbosity = Verbosity::kQuiet;
      return true;
    case kOptVerbose:
      if (!verbosity) return false;
      *verbosity = Verbosity::kVerbose;
      return true;
    default:
      return false;
  }
}

// Runs after all options are applied, so the conflict is found whichever of the two came first.
void CheckPasswordSource(const PasswordSource& password) {
  if (password.ask && !password.file.empty())
    throw UsageError("give either -e or --password-file, not both");
}

// The archive is the first operand; an archive name ending in "?" would
// make the engine open a file dialog.
std::string TakeArchive(std::vector<std::string>* operands, const char* command) {
  if (operands->empty()) throw UsageError(std::string(command) + ": no archive named");
  std::string archive = operands->front();
  // Removing the archive leaves just the files or patterns, so callers must copy the operands
  // after this call.
  operands->erase(operands->begin());
  // The empty test comes first because back() needs at least one character. A trailing slash or
  // backslash would name a folder.
  if (archive.empty() || archive.back() == '?' || archive.back() == '/' || archive.back() == '\\')
    throw UsageError(std::string(command) + ": '" + archive + "' is not a usable archive name");
  return archive;
}

}  // namespace

// Walks the arguments once. Options and operands may be mixed freely; each list keeps its own
// order, but their order relative to each other is lost. A value taken from the next argument
// moves i forward, so that argument is not looked at again.
ParsedArguments ParseArguments(const std::vector<std::string>& args, const std::vector<OptionDef>& defs) {
  ParsedArguments parsed;
  bool options_ended = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" and an empty argument are operands as well.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      parsed.operands.push_back(arg);
      continue;
    }
    // Everything after "--" is an operand, which lets a file name begin with a dash.
    if (arg == "--") {
      options_ended = true;
      continue;
    }
    if (arg[1] == '-') {
      size_t equals = arg.find('=');
      // For "--sort=size" the equals sign is at 6, so 4 characters from position 2 give "sort".
      // Only the first equals sign splits, so the value may contain more of them.
      std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
      const OptionDef* def = FindLong(defs, name);
      if (!def) throw UsageError("unknown option '--" + name + "'");
      ParsedOption option{def->id, std::string()};
      if (def->takes_value) {
        // With an equals sign the value may be empty, and the next argument is left alone.
        if (equals != std::string::npos) {
          option.value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
          // The next argument is taken as it is, even when it begins with a dash.
          option.value = args[++i];
        } else {
          throw UsageError("option '--" + name + "' needs a value");
        }
      } else if (equals != std::string::npos) {
        std::string message = "option '--" + name + "' takes no value";
        // Catches --password=..., where the user tried to give the password itself. The name ends
        // before the equals sign, so the message does not repeat the password.
        if (name.find("password") != std::string::npos) message += kPasswordHint;
        throw UsageError(message);
      }
      parsed.options.push_back(option);
      continue;
    }
    // A group of short options.
    for (size_t k = 1; k < arg.size(); ++k) {
      const OptionDef* def = FindShort(defs, arg[k]);
      if (!def) throw UsageError("unknown option '" + ShortSpelling(arg[k]) + "'");
      ParsedOption option{def->id, std::string()};
      // The first letter that takes a value ends the group, and the rest of the argument is that
      // value: "-rx*.o" is -r and then -x with "*.o".
      if (def->takes_value) {
        if (k + 1 < arg.size()) {
          option.value = arg.substr(k + 1);
        } else if (i + 1 < args.size()) {
          option.value = args[++i];
        } else if (def->id != kOptPasswordOnCommandLine) {
          throw UsageError("option '" + ShortSpelling(arg[k]) + "' needs a value");
        }
        parsed.options.push_back(option);
        break;
      }
      parsed.options.push_back(option);
    }
  }
  return parsed;
}

// Accepts the full name or its one-letter form, in lower case only; anything else gives nullopt.
std::optional<Command> CommandNamed(const std::string& name) {
  if (name == "zip" || name == "a") return Command::kZip;
  if (name == "unzip" || name == "x") return Command::kUnzip;
  if (name == "list" || name == "l") return Command::kList;
  if (name == "test" || name == "t") return Command::kTest;
  return std::nullopt;
}

const char* CommandName(Command command) {
  switch (command) {
    case Command::kZip:
      return "zip";
    case Command::kUnzip:
      return "unzip";
    case Command::kList:
      return "list";
    case Command::kTest:
      break;
  }
  return "test";
}

// Splits at colons and semicolons and turns each suffix into a pattern: ".zip:.png" gives "*.zip"
// and "*.png". Pieces that already hold wildcards stay unchanged, and empty pieces are dropped, so
// "::" gives no patterns.
std::vector<std::string> NoCompressPatterns(const std::string& suffixes) {
  std::vector<std::string> patterns;
  size_t start = 0;
  // start may equal the size, as after a trailing separator; that last piece is empty. The next
  // start is then size + 1, which ends the loop.
  while (start <= suffixes.size()) {
    size_t end = suffixes.find_first_of(":;", start);
    if (end == std::string::npos) end = suffixes.size();
    std::string suffix = suffixes.substr(start, end - start);
    if (!suffix.empty()) patterns.push_back(HasWildcardChars(suffix) ? suffix : "*" + suffix);
    start = end + 1;
  }
  return patterns;
}

std::optional<TZipSortMode> SortModeNamed(const std::string& name) {
  static const struct {
    const char* name;
    TZipSortMode mode;
  } kModes[] = {
      {"name", ByName},       {"file", ByFileName},         {"dir", ByDirectoryName},
      {"date", ByDate},       {"size", ByUnCompressedSize}, {"csize", ByCompressedSize},
      {"rate", ByRate},       {"none", ByNone},
  };
  for (const auto& entry : kModes)
    if (name == entry.name) return entry.mode;
  return std::nullopt;
}

// Update, replace and freshen share one field, so "-u -f" ends as freshen; -n and -x add to their
// lists each time they are given.
ZipOptions ParseZipOptions(const std::vector<std::string>& args) {
  ParsedArguments parsed = ParseArguments(args, ZipOptionDefs());
  ZipOptions options;
  if (HelpRequested(parsed)) {
    options.help = true;
    return options;
  }
  for (const ParsedOption& option : parsed.options) {
    // Shared options are tried first; false means the option belongs to zip itself and is handled
    // below.
    if (TakeCommonOption(option, &options.password, &options.verbosity)) continue;
    if (option.id >= kOptLevel0 && option.id <= kOptLevel0 + 9) {
      options.level = option.id - kOptLevel0;
      continue;
    }
    switch (option.id) {
      case kOptRecurse:
        options.recurse = true;
        break;
      case kOptJunkPaths:
        options.junk_paths = true;
        break;
      case kOptRoot:
        if (option.value.empty()) throw UsageError("option '--root' needs a folder");
        options.root = option.value;
        break;
      case kOptUpdate:
        options.action = zaUpdate;
        break;
      case kOptReplace:
        options.action = zaReplace;
        break;
      case kOptFreshen:
        options.action = zaFreshen;
        break;
      case kOptMove:
        options.move = true;
        break;
      case kOptNoCompress: {
        std::vector<std::string> patterns = NoCompressPatterns(option.value);
        // A value made of separators alone, such as ":", ends up here too.
        if (patterns.empty()) throw UsageError("option '-n' needs suffixes such as .zip:.png");
        options.no_compress.insert(options.no_compress.end(), patterns.begin(), patterns.end());
        break;
      }
      case kOptExclude:
        if (option.value.empty()) throw UsageError("option '-x' needs a pattern");
        options.exclude.push_back(option.value);
        break;
      case kOptDirEntries:
        options.dir_entries = true;
        break;
      case kOptComment:
        // The end record holds the comment's length in 16 bits.
        if (option.value.size() > 65535) throw UsageError("option '-z' takes at most 65535 bytes of comment");
        // Being set is what counts, not the text: an empty comment still satisfies the check for
        // missing files below.
        options.comment = option.value;
        break;
      case kOptTempPath:
        if (option.value.empty()) throw UsageError("option '--temp-path' needs a folder");
        options.temp_path = option.value;
        break;
      case kOptSplit:
        // Text that is no size and a size that is too small get separate messages; the minimum is
        // tested only once the value has been parsed.
        if (!ParseSize(option.value, &options.split_size))
          throw UsageError("option '--split' needs a size such as 1457600, 100k or 2m (at most 4g - 1)");
        if (options.split_size < kMinSplitSize)
          throw UsageError("option '--split' needs a size of at least 1k");
        break;
      default:
        // Reached when an option is in the table but has no case here, so a new table entry needs
        // a case as well.
        throw UsageError("option not valid for zip");
    }
  }
  CheckPasswordSource(options.password);
  options.archive = TakeArchive(&parsed.operands, "zip");
  options.files = parsed.operands;
  // Without files the command is still valid when a comment is given, since the comment alone is
  // then the change to make.
  if (options.files.empty() && !options.comment)
    throw UsageError("zip: no files named (give files or folders to add, or -z to set the comment)");
  if (!options.root.empty() && options.junk_paths)
    throw UsageError("zip: --root and -j do not go together (-j stores no folders)");
  return options;
}

// Of -o, -n and --newer the last one given decides; with none of them the field keeps its default.
UnzipOptions ParseUnzipOptions(const std::vector<std::string>& args) {
  ParsedArguments parsed = ParseArguments(args, UnzipOptionDefs());
  UnzipOptions options;
  if (HelpRequested(parsed)) {
    options.help = true;
    return options;
  }
  for (const ParsedOption& option : parsed.options) {
    if (TakeCommonOption(option, &options.password, &options.verbosity)) continue;
    switch (option.id) {
      case kOptDest:
        if (option.value.empty() || option.value == "?")
          throw UsageError("option '-d' needs a folder");
        options.destination = option.value;
        break;
      case kOptJunkPaths:
        options.junk_folders = true;
        break;
      case kOptOverwrite:
        options.overwrite = OverwriteChoice::kAlways;
        break;
      case kOptNeverOverwrite:
        options.overwrite = OverwriteChoice::kNever;
        break;
      case kOptNewer:
        options.overwrite = OverwriteChoice::kNewer;
        break;
      default:
        throw UsageError("option not valid for unzip");
    }
  }
  CheckPasswordSource(options.password);
  options.archive = TakeArchive(&parsed.operands, "unzip");
  // Empty when only the archive was named.
  options.patterns = parsed.operands;
  return options;
}

ListOptions ParseListOptions(const std::vector<std::string>& args) {
  ParsedArguments parsed = ParseArguments(args, ListOptionDefs());
  ListOptions options;
  if (HelpRequested(parsed)) {
    options.help = true;
    return options;
  }
  for (const ParsedOption& option : parsed.options) {
    // The table holds just --sort and help, and help has returned above, so TakeCommonOption is
    // not needed here.
    if (option.id != kOptSort) throw UsageError("option not valid for list");
    // Names must match exactly; when --sort is repeated the last one counts, but each is checked.
    std::optional<TZipSortMode> mode = SortModeNamed(option.value);
    if (!mode)
      throw UsageError("option '--sort' takes one of name, file, dir, date, size, csize, rate, none");
    options.sort = *mode;
  }
  options.archive = TakeArchive(&parsed.operands, "list");
  options.patterns = parsed.operands;
  return options;
}

TestOptions ParseTestOptions(const std::vector<std::string>& args) {
  ParsedArguments parsed = ParseArguments(args, TestOptionDefs());
  TestOptions options;
  if (HelpRequested(parsed)) {
    options.help = true;
    return options;
  }
  for (const ParsedOption& option : parsed.options) {
    // test has no options of its own, so whatever TakeCommonOption declines is an error.
    if (!TakeCommonOption(option, &options.password, &options.verbosity))
      throw UsageError("option not valid for test");
  }
  CheckPasswordSource(options.password);
  options.archive = TakeArchive(&parsed.operands, "test");
  options.patterns = parsed.operands;
  return options;
}

}  // namespace tovik::cli
