/*
 * Holds the help as fixed text blocks and joins them on request. The main help and each command's
 * help end with the same exit status block, so that wording lives in one place. Nothing here is
 * derived from the option tables or the default values, so a changed option, alias, default or
 * status has to be edited in these texts by hand as well.
 */
#include "help.h"

namespace tovik::cli {
namespace {

// The numbers repeat the ExitCode values in exit_codes.h and must change with them. As an example
// of the closing rule, a run that recovers the entries of a damaged archive (3) and also meets a
// failed CRC check (5) ends with 5.
constexpr const char kExitStatus[] =
    "Exit status:\n"
    "  0  everything named was done\n"
    "  1  some files or entries were left out; each is named on stderr\n"
    "  2  bad command line, or no terminal to ask for a password on\n"
    "  3  the archive is missing, unreadable, not a ZIP file or damaged\n"
    "  4  a password was wrong, or an encrypted entry was met without one\n"
    "  5  an entry failed its CRC check or its data could not be decoded\n"
    "  6  the archive or an extracted file could not be written\n"
    "  7  stopped by Ctrl-C or a declined prompt\n"
    "A run that stops on an error ends with that error's status; otherwise\n"
    "the highest status among the problems met decides (a damaged archive\n"
    "whose entries could still be read counts as 3).\n";

// Level 6 and updating, given here as defaults, repeat the initial values in ZipOptions. The
// endings after -n become patterns through NoCompressPatterns: ".zip:.png" gives "*.zip" and
// "*.png". Descriptions start after 23 columns; an option that leaves no room for a space before
// them, such as -x with its PATTERN, gets a line of its own.
constexpr const char kZipHelp[] =
    "usage: tovik zip [options] ARCHIVE FILE...      (alias: tovik a)\n"
    "\n"
    "Adds files and folders to ARCHIVE, creating it when it does not exist\n"
    "(\".zip\" is added to a name without an extension). Folders are stored\n"
    "as given, relative to the current folder.\n"
    "\n"
    "  -0 ... -9            compression level: 0 stores, 9 compresses most (default 6)\n"
    "  -r, --recurse        add the contents of the folders named, and their subfolders\n"
    "  -D, --dir-entries    with -r, also add an entry for every folder\n"
    "  -j, --junk-paths     store file names only, without their folders\n"
    "  --root DIR           store paths relative to DIR instead of the current folder\n"
    "  -u, --update         add new files and replace entries older than their file (default)\n"
    "  --replace            add new files and replace every entry named again\n"
    "  -f, --freshen        only replace entries older than their file; add nothing new\n"
    "  -m, --move           delete the files once the archive is written\n"
    "  -n, --no-compress SUFFIXES\n"
    "                       store files with these endings, e.g. .zip:.png:.jpg\n"
    "  -x, --exclude PATTERN\n"
    "                       leave out matching files (repeatable); a pattern with a\n"
    "                       folder part is matched against the path from the root\n"
    "  -z, --comment TEXT   set the archive comment (no files needed to change it)\n"
    "  -e, --encrypt        encrypt new entries; the password is asked twice\n"
    "  --password-file FILE take the password from the first line of FILE (\"-\": stdin)\n"
    "  --temp-path DIR      folder for the temporary copy made when updating\n"
    "  --split SIZE         write numbered parts of SIZE bytes (k and m suffixes);\n"
    "                       the last part is the one to open\n"
    "  -q, --quiet          report problems only\n"
    "  -v, --verbose        one line per file\n"
    "  -h, --help           this text\n"
    "\n"
    "Patterns use * and ?, and <a-z> or <!0-9> for a set of characters.\n"
    "Passwords are never taken from the command line.\n";

// Some letters differ in meaning from zip: -n keeps existing files here but takes a list of
// endings there, and -e asks for a password to read with instead of encrypting new entries. The
// default described for existing files belongs to OverwriteChoice::kAsk, the initial value in
// UnzipOptions.
constexpr const char kUnzipHelp[] =
    "usage: tovik unzip [options] ARCHIVE [PATTERN...]    (alias: tovik x)\n"
    "\n"
    "Extracts the entries of ARCHIVE (all of them, or those matching a PATTERN)\n"
    "into the current folder, recreating their folders.\n"
    "\n"
    "  -d, --dest DIR       extract into DIR (created when missing)\n"
    "  -j, --junk-paths     put every file straight into the destination\n"
    "  -o, --overwrite      replace existing files without asking (read-only ones too)\n"
    "  -n, --never-overwrite\n"
    "                       keep existing files\n"
    "  --newer              replace existing files only by newer entries\n"
    "                       (default: ask on a terminal, keep otherwise;\n"
    "                       answers: y, n, A for all, N for none)\n"
    "  -e, --password       ask for the password of encrypted entries (asked again\n"
    "                       when it is wrong; Enter skips)\n"
    "  --password-file FILE take the password from the first line of FILE (\"-\": stdin)\n"
    "  -q, --quiet          report problems only\n"
    "  -v, --verbose        one line per file\n"
    "  -h, --help           this text\n"
    "\n"
    "Patterns use * and ? (a star also covers \"/\"), and <a-z> or <!0-9> for a\n"
    "set of characters; letters match in either case.\n";

// The order names are those listed for SortModeNamed, and archive order is the ByNone default of
// ListOptions. The asterisk described here is added by FormatListRow. No password option appears
// because RunList shows encrypted entries without asking for one.
constexpr const char kListHelp[] =
    "usage: tovik list [options] ARCHIVE [PATTERN...]    (alias: tovik l)\n"
    "\n"
    "Lists the entries of ARCHIVE (all, or those matching a PATTERN): sizes,\n"
    "space saved, method (* marks an encrypted entry), date, CRC-32 and name,\n"
    "with entry comments, the archive comment and the totals.\n"
    "\n"
    "  --sort ORDER         name, file (name without folder), dir (folder), date\n"
    "                       (newest first), size, csize (largest first), rate\n"
    "                       (least compressed first) or none (archive order, default)\n"
    "  -h, --help           this text\n";

// This is also the text CommandHelp starts from before it looks at the command.
constexpr const char kTestHelp[] =
    "usage: tovik test [options] ARCHIVE [PATTERN...]    (alias: tovik t)\n"
    "\n"
    "Decompresses every entry of ARCHIVE (or those matching a PATTERN) and\n"
    "checks its CRC, without writing any file.\n"
    "\n"
    "  -e, --password       ask for the password of encrypted entries\n"
    "  --password-file FILE take the password from the first line of FILE (\"-\": stdin)\n"
    "  -q, --quiet          report problems only\n"
    "  -v, --verbose        one line per entry\n"
    "  -h, --help           this text\n";

}  // namespace

std::string MainHelp() {
  // The first block is made a std::string because + cannot join two character arrays.
  return std::string(
             "usage: tovik COMMAND [options] ARCHIVE ...\n"
             "\n"
             "Commands:\n"
             "  zip, a     add files to an archive\n"
             "  unzip, x   extract files from an archive\n"
             "  list, l    list the entries of an archive\n"
             "  test, t    check the entries of an archive\n"
             "  help [COMMAND]   show help (also: tovik COMMAND -h)\n"
             "  --version        show the version\n"
             "\n") +
         kExitStatus;
}

std::string CommandHelp(Command command) {
  // Starting from the test text keeps the pointer valid for every value of `command`. A command
  // added to the enumeration needs its own case, or its help would be that of test.
  const char* text = kTestHelp;
  switch (command) {
    case Command::kZip:
      text = kZipHelp;
      break;
    case Command::kUnzip:
      text = kUnzipHelp;
      break;
    case Command::kList:
      text = kListHelp;
      break;
    case Command::kTest:
      break;
  }
  // Each block already ends its last line, so the extra line end leaves a blank line before the
  // exit status.
  return std::string(text) + "\n" + kExitStatus;
}

std::string UsageHint(const char* command) {
  // The null check has to come first, since a null pointer cannot be appended to a string. A name
  // is inserted as given: "zip" yields "Try 'tovik help zip'.", without a line end.
  if (!command) return "Try 'tovik help'.";
  return std::string("Try 'tovik help ") + command + "'.";
}

}  // namespace tovik::cli
