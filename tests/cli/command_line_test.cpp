/*
 * Feeds argument lists to the four option parsers (zip, unzip, list and test) and compares the
 * option structures they return, or the UsageError they throw, with expected values. Most checks
 * are rows of a table run through one loop, so a new case is usually a new row. The tests create
 * none of the files they name: archive names, password files and patterns are compared as the text
 * that was typed. The small helpers for command words and no-compress suffixes are called directly
 * at the end.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tovik::cli {
namespace {

using Args = std::vector<std::string>;

TEST(CliArguments, ShortGroupsValuesAndLongForms) {
  struct Case {
    const char* name;
    Args args;
    int level;
    bool recurse;
    std::string root;
    std::vector<std::string> exclude;
    std::vector<std::string> files;
  };
  // Level 6 is expected wherever no digit is given, so these rows also pin the default. In "-xfoo"
  // the rest of the group becomes the value, while a bare "-x" takes the next argument and may be
  // repeated, keeping the order. After "--" even "-r" is a file name, which is why recurse stays
  // false in that row.
  const Case cases[] = {
      {"grouped flags with a level", {"-rq9", "a.zip", "d"}, 9, true, "", {}, {"d"}},
      {"last level wins", {"-1", "-0", "a.zip", "f"}, 0, false, "", {}, {"f"}},
      {"value in the same group", {"-xfoo", "a.zip", "f"}, 6, false, "", {"foo"}, {"f"}},
      {"value as the next argument", {"-x", "*.o", "-x", "b/*", "a.zip", "f"}, 6, false, "", {"*.o", "b/*"}, {"f"}},
      {"long with equals", {"--root=src", "a.zip", "f"}, 6, false, "src", {}, {"f"}},
      {"long with a separate value", {"--root", "src", "a.zip", "f"}, 6, false, "src", {}, {"f"}},
      {"options after operands", {"a.zip", "f", "-r", "g"}, 6, true, "", {}, {"f", "g"}},
      {"double dash ends options", {"a.zip", "--", "-r", "-"}, 6, false, "", {}, {"-r", "-"}},
  };
  for (const Case& c : cases) {
    // The expectations below are shared by the rows, so the trace is what tells which row failed.
    SCOPED_TRACE(c.name);
    ZipOptions options = ParseZipOptions(c.args);
    EXPECT_EQ(options.level, c.level);
    EXPECT_EQ(options.recurse, c.recurse);
    EXPECT_EQ(options.root, c.root);
    EXPECT_EQ(options.exclude, c.exclude);
    // Not a table column, because the first operand is "a.zip" in each row, whether options stand
    // before or after it.
    EXPECT_EQ(options.archive, "a.zip");
    EXPECT_EQ(options.files, c.files);
  }
}

TEST(CliArguments, ZipSettings) {
  // The value of -n is split at both ":" and ";". A piece without a leading "*" gets one, so
  // ".zip" becomes "*.zip", while "*.jp<e>g" is taken as it is; letter case is kept, as in
  // "*.PNG".
  ZipOptions o = ParseZipOptions({"-j", "-m", "-D", "-e", "-v", "--replace", "--temp-path", "t", "--split", "100k",
                                  "-n", ".zip:.PNG;*.jp<e>g", "-z", "hello there", "a.zip", "f"});
  EXPECT_TRUE(o.junk_paths);
  EXPECT_TRUE(o.move);
  EXPECT_TRUE(o.dir_entries);
  EXPECT_TRUE(o.password.ask);
  EXPECT_EQ(o.verbosity, Verbosity::kVerbose);
  EXPECT_EQ(o.action, zaReplace);
  EXPECT_EQ(o.temp_path, "t");
  // The "k" suffix counts in units of 1024, so "100k" is 102400 bytes.
  EXPECT_EQ(o.split_size, 100 * 1024);
  EXPECT_EQ(o.no_compress, (std::vector<std::string>{"*.zip", "*.PNG", "*.jp<e>g"}));
  // An ASSERT rather than an EXPECT: the next line dereferences the optional, which is undefined
  // when it is empty.
  ASSERT_TRUE(o.comment.has_value());
  EXPECT_EQ(*o.comment, "hello there");

  EXPECT_EQ(ParseZipOptions({"-f", "a.zip", "x"}).action, zaFreshen);
  // The action options override one another and the last one counts, so -u undoes the earlier
  // --replace.
  EXPECT_EQ(ParseZipOptions({"--replace", "-u", "a.zip", "x"}).action, zaUpdate);
  // A comment alone needs no files.
  EXPECT_TRUE(ParseZipOptions({"-z", "c", "a.zip"}).files.empty());
  // The options hold the name of the password file, not its contents.
  EXPECT_EQ(ParseZipOptions({"--password-file", "pw.txt", "a.zip", "x"}).password.file, "pw.txt");
}

TEST(CliArguments, UnzipListAndTest) {
  // -d consumes "out", so "a.zip" is the first operand and thus the archive; only what follows it
  // ends up in the patterns.
  UnzipOptions u = ParseUnzipOptions({"-o", "-n", "-d", "out", "-j", "a.zip", "*.txt", "doc/*"});
  EXPECT_EQ(u.overwrite, OverwriteChoice::kNever);  // the last of -o, -n, --newer counts
  EXPECT_EQ(u.destination, "out");
  EXPECT_TRUE(u.junk_folders);
  EXPECT_EQ(u.patterns, (Args{"*.txt", "doc/*"}));
  EXPECT_EQ(ParseUnzipOptions({"--newer", "a.zip"}).overwrite, OverwriteChoice::kNewer);
  EXPECT_EQ(ParseUnzipOptions({"a.zip"}).overwrite, OverwriteChoice::kAsk);

  const std::pair<const char*, TZipSortMode> sorts[] = {
      {"name", ByName}, {"file", ByFileName}, {"dir", ByDirectoryName}, {"date", ByDate},
      {"size", ByUnCompressedSize}, {"csize", ByCompressedSize}, {"rate", ByRate}, {"none", ByNone},
  };
  // The word "none" must give the same mode as leaving --sort out, which is checked after the
  // loop.
  for (const auto& [word, mode] : sorts) {
    SCOPED_TRACE(word);
    EXPECT_EQ(ParseListOptions({"--sort", word, "a.zip"}).sort, mode);
  }
  EXPECT_EQ(ParseListOptions({"a.zip"}).sort, ByNone);

  // "-qe" sets two flags in one group. The e takes no value here: if it did, "a.zip" would be
  // swallowed and "x*" would become the archive.
  TestOptions t = ParseTestOptions({"-qe", "a.zip", "x*"});
  EXPECT_TRUE(t.password.ask);
  EXPECT_EQ(t.verbosity, Verbosity::kQuiet);
  EXPECT_EQ(t.patterns, Args{"x*"});

  // Help is accepted with the operands absent. A zip command line without files, or an unzip one
  // without an archive, is otherwise a usage error, as the UsageErrors table shows.
  EXPECT_TRUE(ParseZipOptions({"-h"}).help);
  EXPECT_TRUE(ParseUnzipOptions({"--help"}).help);
  EXPECT_TRUE(ParseListOptions({"-h"}).help);
  EXPECT_TRUE(ParseTestOptions({"a.zip", "-h"}).help);
}

TEST(CliArguments, UsageErrors) {
  struct Case {
    const char* name;
    Command command;
    Args args;
    const char* message_part;
  };
  // Each message_part is only a fragment, so the wording around it may change. Several rows sit on
  // a limit: a split size of "100" has no suffix and falls below 1k, and the comment of 65536
  // characters is one longer than the 65535 that the 16-bit length field of a zip file can record.
  // "-d" is valid for unzip but unknown to list, so an option must be checked against its own
  // command.
  const Case cases[] = {
      {"unknown short option", Command::kZip, {"-k", "a.zip", "f"}, "unknown option '-k'"},
      {"unknown long option", Command::kUnzip, {"--frobnicate", "a.zip"}, "unknown option '--frobnicate'"},
      {"an option of another command", Command::kList, {"-d", "x", "a.zip"}, "unknown option '-d'"},
      {"missing value", Command::kUnzip, {"a.zip", "-d"}, "needs a value"},
      {"missing long value", Command::kZip, {"a.zip", "f", "--root"}, "needs a value"},
      {"value for a flag", Command::kZip, {"--recurse=yes", "a.zip", "f"}, "takes no value"},
      {"no archive", Command::kUnzip, {}, "no archive named"},
      {"no files", Command::kZip, {"a.zip"}, "no files named"},
      {"archive ending in ?", Command::kList, {"a.zip?"}, "not a usable archive name"},
      {"folder dialog destination", Command::kUnzip, {"-d", "?", "a.zip"}, "needs a folder"},
      {"bad split size", Command::kZip, {"--split", "12q", "a.zip", "f"}, "--split"},
      {"split too small", Command::kZip, {"--split", "100", "a.zip", "f"}, "at least 1k"},
      {"split too large", Command::kZip, {"--split", "4g", "a.zip", "f"}, "--split"},
      {"bad sort", Command::kList, {"--sort", "colour", "a.zip"}, "--sort"},
      {"both password sources", Command::kTest, {"-e", "--password-file", "p", "a.zip"}, "not both"},
      {"root with junked paths", Command::kZip, {"-j", "--root", "r", "a.zip", "f"}, "do not go together"},
      {"empty no-compress list", Command::kZip, {"-n", ":", "a.zip", "f"}, "suffixes"},
      {"comment too long", Command::kZip, {"-z", std::string(65536, 'c'), "a.zip", "f"}, "65535"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      // The returned options are dropped, since only the exception matters here.
      switch (c.command) {
        case Command::kZip:
          ParseZipOptions(c.args);
          break;
        case Command::kUnzip:
          ParseUnzipOptions(c.args);
          break;
        case Command::kList:
          ParseListOptions(c.args);
          break;
        case Command::kTest:
          ParseTestOptions(c.args);
          break;
      }
      // Reached only when the parser returned normally. It records the failure and the loop goes
      // on to the next row; an exception of another type is not caught below and ends the whole
      // test.
      ADD_FAILURE() << "no usage error";
    } catch (const UsageError& error) {
      EXPECT_NE(std::string(error.what()).find(c.message_part), std::string::npos) << error.what();
    }
  }
}

// A password typed on the command line is refused, and the refusal never
// repeats it.
TEST(CliArguments, PasswordOnTheCommandLineIsRefusedWithoutEchoingIt) {
  // Four spellings of the same attempt: value attached, value as a separate argument, value behind
  // another flag in a group, and the long form with "=". The separate one matters because
  // "secret1" could otherwise be taken for an operand and quoted in some other message.
  const Args attempts[] = {
      {"-Psecret1", "a.zip"},
      {"-P", "secret1", "a.zip"},
      {"-qPsecret1", "a.zip"},
      {"--password=secret1", "a.zip"},
  };
  for (const Args& args : attempts) {
    SCOPED_TRACE(args[0]);
    for (int command = 0; command < 2; ++command) {
      try {
        if (command == 0) {
          // Zip needs a file operand as well. Without the added "f" the parser would have a second
          // reason to refuse, and the test could not tell which one it met.
          Args zip_args = args;
          zip_args.push_back("f");
          ParseZipOptions(zip_args);
        } else {
          ParseUnzipOptions(args);
        }
        ADD_FAILURE() << "accepted";
      } catch (const UsageError& error) {
        std::string message = error.what();
        EXPECT_EQ(message.find("secret1"), std::string::npos) << message;
        // The refusal has to name the accepted way to supply a password; this also shows that the
        // error is about the password and not about something else in the arguments.
        EXPECT_NE(message.find("--password-file"), std::string::npos) << message;
      }
    }
  }
}

TEST(CliArguments, CommandWordsAndNoCompressSuffixes) {
  EXPECT_EQ(CommandNamed("a"), Command::kZip);
  EXPECT_EQ(CommandNamed("zip"), Command::kZip);
  EXPECT_EQ(CommandNamed("x"), Command::kUnzip);
  EXPECT_EQ(CommandNamed("l"), Command::kList);
  EXPECT_EQ(CommandNamed("t"), Command::kTest);
  // Words outside the known set yield an empty optional, not an exception, so the caller decides
  // how to report them.
  EXPECT_FALSE(CommandNamed("extract").has_value());
  // The empty piece between the two colons is dropped instead of becoming a bare "*", which would
  // match every name. "tgz" has no dot and gets none added, so "*tgz" matches by the plain ending.
  EXPECT_EQ(NoCompressPatterns(".gz::.Z;tgz"), (std::vector<std::string>{"*.gz", "*.Z", "*tgz"}));
  EXPECT_TRUE(NoCompressPatterns("").empty());
}

}  // namespace
}  // namespace tovik::cli
