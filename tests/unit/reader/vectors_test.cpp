// Every reference archive of other tools loads with the entries its
// manifest lists (damaged ones rebuilt from their local headers), and every
// entry extracts to the bytes and outcome the manifest gives, as far as this
// build decodes its method. Nothing may land outside the destination.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/brevka.h"
#include "reader/extraction_rules.h"
#include "reader_fixture.h"
#include "sha256.h"
#include "support/zip_errors.h"
#include "vectors.h"

namespace tovik {
namespace {

using testing::ReaderTest;
using testing::TempDir;

// Checks the engine against a tab-separated manifest, one row per entry. Rows are grouped by
// archive and then by password, and each group gets its own engine and temporary folder. One UnZip
// run records its events by entry index; the directory is then read again to turn manifest names
// into those indexes. Each row is judged from the events, the error text, the messages and the
// files on disk, so the engine's names must first be brought into the manifest's form.
struct ManifestRow {
  std::string archive, entry;
  uint16_t method = 0;
  std::string sha256, password, outcome;
};

// Splits each line at tabs and keeps empty columns, so positions stay fixed: "a", tab, tab, "b"
// gives three columns. Lines with fewer than nine columns, such as a blank one, are dropped.
// Columns 3 to 5 are not used here.
std::vector<ManifestRow> ReadManifest(const std::string& folder) {
  std::vector<ManifestRow> rows;
  std::istringstream text(testing::ReadFile(folder + "manifest.tsv"));
  std::string line;
  std::getline(text, line);  // header
  while (std::getline(text, line)) {
    std::vector<std::string> cols;
    size_t start = 0;
    for (;;) {
      const size_t tab = line.find('\t', start);
      cols.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (cols.size() < 9) continue;
    ManifestRow r;
    r.archive = cols[0];
    r.entry = cols[1];
    // std::stoi throws when the column does not start with a number, which ends the test instead
    // of passing a wrong method on.
    r.method = static_cast<uint16_t>(std::stoi(cols[2]));
    r.sha256 = cols[6];
    // A dash stands for no password and becomes the empty string.
    r.password = cols[7] == "-" ? "" : cols[7];
    r.outcome = cols[8];
    rows.push_back(r);
  }
  return rows;
}

// The manifest shows names without flag bit 11 decoded as CP437.
std::string Cp437ToUtf8(const std::string& raw) {
  // Indexed by the byte minus 0x80, so the order of the strings is the mapping itself.
  static const char* const kHigh[128] = {
      "\xC3\x87", "\xC3\xBC", "\xC3\xA9", "\xC3\xA2", "\xC3\xA4", "\xC3\xA0", "\xC3\xA5", "\xC3\xA7",
      "\xC3\xAA", "\xC3\xAB", "\xC3\xA8", "\xC3\xAF", "\xC3\xAE", "\xC3\xAC", "\xC3\x84", "\xC3\x85",
      "\xC3\x89", "\xC3\xA6", "\xC3\x86", "\xC3\xB4", "\xC3\xB6", "\xC3\xB2", "\xC3\xBB", "\xC3\xB9",
      "\xC3\xBF", "\xC3\x96", "\xC3\x9C", "\xC2\xA2", "\xC2\xA3", "\xC2\xA5", "\xE2\x82\xA7", "\xC6\x92",
      "\xC3\xA1", "\xC3\xAD", "\xC3\xB3", "\xC3\xBA", "\xC3\xB1", "\xC3\x91", "\xC2\xAA", "\xC2\xBA",
      "\xC2\xBF", "\xE2\x8C\x90", "\xC2\xAC", "\xC2\xBD", "\xC2\xBC", "\xC2\xA1", "\xC2\xAB", "\xC2\xBB",
      "\xE2\x96\x91", "\xE2\x96\x92", "\xE2\x96\x93", "\xE2\x94\x82", "\xE2\x94\xA4", "\xE2\x95\xA1", "\xE2\x95\xA2", "\xE2\x95\x96",
      "\xE2\x95\x95", "\xE2\x95\xA3", "\xE2\x95\x91", "\xE2\x95\x97", "\xE2\x95\x9D", "\xE2\x95\x9C", "\xE2\x95\x9B", "\xE2\x94\x90",
      "\xE2\x94\x94", "\xE2\x94\xB4", "\xE2\x94\xAC", "\xE2\x94\x9C", "\xE2\x94\x80", "\xE2\x94\xBC", "\xE2\x95\x9E", "\xE2\x95\x9F",
      "\xE2\x95\x9A", "\xE2\x95\x94", "\xE2\x95\xA9", "\xE2\x95\xA6", "\xE2\x95\xA0", "\xE2\x95\x90", "\xE2\x95\xAC", "\xE2\x95\xA7",
      "\xE2\x95\xA8", "\xE2\x95\xA4", "\xE2\x95\xA5", "\xE2\x95\x99", "\xE2\x95\x98", "\xE2\x95\x92", "\xE2\x95\x93", "\xE2\x95\xAB",
      "\xE2\x95\xAA", "\xE2\x94\x98", "\xE2\x94\x8C", "\xE2\x96\x88", "\xE2\x96\x84", "\xE2\x96\x8C", "\xE2\x96\x90", "\xE2\x96\x80",
      "\xCE\xB1", "\xC3\x9F", "\xCE\x93", "\xCF\x80", "\xCE\xA3", "\xCF\x83", "\xC2\xB5", "\xCF\x84",
      "\xCE\xA6", "\xCE\x98", "\xCE\xA9", "\xCE\xB4", "\xE2\x88\x9E", "\xCF\x86", "\xCE\xB5", "\xE2\x88\xA9",
      "\xE2\x89\xA1", "\xC2\xB1", "\xE2\x89\xA5", "\xE2\x89\xA4", "\xE2\x8C\xA0", "\xE2\x8C\xA1", "\xC3\xB7", "\xE2\x89\x88",
      "\xC2\xB0", "\xE2\x88\x99", "\xC2\xB7", "\xE2\x88\x9A", "\xE2\x81\xBF", "\xC2\xB2", "\xE2\x96\xA0", "\xC2\xA0",
  };
  std::string out;
  // The loop variable must be unsigned: where char is signed, high bytes would be negative, pass
  // the test for ASCII and be copied unconverted.
  for (unsigned char c : raw) {
    if (c < 0x80)
      out += static_cast<char>(c);
    else
      out += kHigh[c - 0x80];
  }
  return out;
}

// Relies on the engine handing over names as stored, which the test arranges with OEMConvert off;
// a name converted earlier would be converted twice here. Flag 0x0800 is bit 11, which marks a
// name that is already UTF-8.
std::string ManifestName(const TZipHeaderInfo& e) {
  std::string name = e.FullName();
  for (char& c : name)
    if (c == '\\') c = '/';
  return (e.Flags & 0x0800) ? name : Cp437ToUtf8(name);
}

// Method 0 is stored data and counts as decodable whatever IsSupportedMethod answers for it.
bool Decodes(uint16_t method) { return method == 0 || IsSupportedMethod(method); }

class ReferenceArchives : public ReaderTest {};

TEST_F(ReferenceArchives, LoadAndExtractAsTheManifestSays) {
  // The macro supplies folder. File names are appended to it directly, so it has to end with a
  // separator.
  TOVIK_REQUIRE_VECTORS(folder);
  const std::vector<ManifestRow> rows = ReadManifest(folder);
  ASSERT_FALSE(rows.empty());
  // The groups hold pointers into rows, so that vector must not grow or move after this point.
  std::map<std::string, std::map<std::string, std::vector<const ManifestRow*>>> by_archive;
  for (const ManifestRow& r : rows) by_archive[r.archive][r.password].push_back(&r);

  int checked = 0, undecoded = 0;
  for (const auto& [archive, by_password] : by_archive) {
    // Both values are gathered over all passwords of the archive, because the directory lists
    // every entry whichever password is tried. One recovered or truncated row marks the whole
    // archive as damaged.
    bool damaged = false;
    std::set<std::string> listed;
    for (const auto& [password, list] : by_password)
      for (const ManifestRow* r : list) {
        listed.insert(r->entry);
        if (r->outcome == "recovered" || r->outcome == "truncated") damaged = true;
      }
    for (const auto& [password, list] : by_password) {
      SCOPED_TRACE(archive + (password.empty() ? "" : " with password " + password));
      // A fresh folder for each password keeps files extracted by an earlier group from being
      // taken for this one's.
      TempDir run;
      TUnBrevka z;
      z.SetZipName(folder + archive);
      z.SetDestDir(run / "out");
      z.OEMConvert = false;  // names as stored, whatever the system's code pages
      z.DoAll = true;
      z.RecreateDirs = true;
      z.OverwriteMode = Always;
      z.IncompleteZipMode = damaged ? izAssumeBad : izAssumeMulti;
      z.Password = password;
      std::map<int, std::string> ended;
      std::map<int, TSkipReason> skipped;
      std::set<int> bad_crc;
      // The handlers only take notes by entry index; the judging waits until names can be matched
      // to indexes.
      z.OnEndUnZip = [&](TUnBrevka&, int i, const std::string& name) { ended[i] = name; };
      z.OnSkippingFile = [&](TUnBrevka&, TSkipReason reason, const std::string&, int i, bool&) { skipped[i] = reason; };
      z.OnBadCRC = [&](TUnBrevka&, uint32_t, uint32_t, int i) { bad_crc.insert(i); };
      os_.messages.clear();
      // An exception does not end the group. Its text is kept, since some outcomes expect an error
      // and the others require this to stay empty.
      std::string error;
      try {
        z.UnZip();
      } catch (const Exception& e) {
        error = e.what();
      }
      // Loading once more gives the directory to compare with.
      z.SetZipName(folder + archive);
      z.ReadZip();
      std::map<std::string, int> index_of;
      // The indexes noted during UnZip are looked up through this second load, so both loads must
      // number the entries alike. If two entries share a name, the later index wins.
      for (int i = 0; i < z.Count(); ++i) index_of[ManifestName(z.EntryAt(i))] = i;
      std::set<std::string> loaded;
      for (const auto& [name, i] : index_of) loaded.insert(name);
      EXPECT_EQ(loaded, listed);
      EXPECT_EQ(z.Rebuilt, damaged) << "damaged archives are rebuilt from their local headers";

      for (const ManifestRow* r : list) {
        SCOPED_TRACE(r->entry + " (" + r->outcome + ")");
        auto it = index_of.find(r->entry);
        if (it == index_of.end()) continue;  // reported by the set comparison
        const int i = it->second;
        const TZipHeaderInfo& e = z.EntryAt(i);
        // A folder entry has an empty file name, so its path is the folder itself.
        const std::string path = TargetFolderFor(z.DestDir(), "", e.Folder()) + e.FileName();
        const bool is_folder = e.FileName().empty();
        // Only rows that promise good data are set aside for an undecoded method. Rows that expect
        // a failure are still checked, as an unknown method is itself one of those outcomes.
        if ((r->outcome == "ok" || r->outcome == "recovered") && !Decodes(r->method)) {
          ++undecoded;
          continue;
        }
        ++checked;
        if (r->outcome == "ok" || r->outcome == "recovered") {
          EXPECT_TRUE(error.empty()) << error;
          if (is_folder) {
            EXPECT_TRUE(platform::Current().FolderExists(path));
          } else {
            EXPECT_TRUE(ended.count(i));
            // ASSERT leaves the test here, before a missing file would be read and hashed.
            ASSERT_TRUE(testing::PathExists(path)) << path;
            EXPECT_EQ(testing::Sha256Hex(testing::ReadFile(path)), r->sha256);
          }
          continue;
        }
        // From here on each outcome is a failure, which must leave neither an end event nor a file
        // behind.
        EXPECT_FALSE(ended.count(i));
        EXPECT_FALSE(testing::PathExists(path)) << path;
        if (r->outcome == "skipped-bad-password") {
          // Asserted first because skipped[i] would otherwise insert a default reason for an entry
          // that was never skipped.
          ASSERT_TRUE(skipped.count(i));
          EXPECT_EQ(skipped[i], srBadPassword);
        } else if (r->outcome == "bad-crc") {
          // A wrong password that passed the check byte fails its CRC; an
          // encrypted entry then goes the bad-password way.
          EXPECT_TRUE(bad_crc.count(i) || (skipped.count(i) && skipped[i] == srBadPassword));
        } else if (r->outcome == "unknown-method") {
          bool shown = false;
          // Looks through all messages of this group's run, without tying one to a particular
          // entry.
          for (const auto& m : os_.messages) shown |= m.text == "Unknown Compression Method";
          EXPECT_TRUE(shown);
        } else if (r->outcome == "truncated" || r->outcome == "bad-data") {
          // Broken data may show up either as a CRC event for the entry or as an exception that
          // stopped the run.
          EXPECT_TRUE(bad_crc.count(i) || !error.empty());
        } else {
          // A new outcome word in the manifest fails here instead of passing unchecked.
          ADD_FAILURE() << "outcome not known to this test";
        }
      }
      // Nothing outside the destination.
      std::string root = run.path();
      for (char& c : root)
        if (c == '\\') c = '/';
      std::error_code ec;
      for (auto p = std::filesystem::recursive_directory_iterator(root, ec);
           !ec && p != std::filesystem::recursive_directory_iterator(); p.increment(ec)) {
        const std::string rel = std::filesystem::relative(p->path(), root).generic_string();
        // Searching backwards from position 0 can only match at the start: "out/a.txt" gives 0,
        // "a/out" gives npos.
        EXPECT_EQ(rel.rfind("out", 0), 0u) << rel;
      }
    }
  }
  std::printf("[ reference ] %d manifest rows checked, %d rows of methods this build does not decode\n", checked,
              undecoded);
  // Without this the test could pass with every row set aside as undecoded.
  EXPECT_GT(checked, 0);
}

}  // namespace
}  // namespace tovik
