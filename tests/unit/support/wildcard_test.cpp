#include "support/wildcard.h"

#include <gtest/gtest.h>

#include <bitset>
#include <cstdint>
#include <string>
#include <vector>

#include "support/text.h"

namespace tovik {
namespace {

struct MatchCase {
  const char* pattern;
  const char* text;
  bool match;
};

TEST(WildcardMatch, CaseTable) {
  const MatchCase cases[] = {
      {"*", "", true},
      {"*", "anything at all", true},
      {"", "", true},
      {"", "a", false},
      {"**", "", false},
      {"**", "x", true},
      {"a**", "a", false},
      {"abc*<x>", "abc", false},
      {"abc*<x>", "abcxx", true},
      {"abc*<x>", "abcxy", false},
      {"a*", "a", true},
      {"a*", "abc", true},
      {"*.txt", "A.TXT", true},
      {"*.txt", "a.txt.bak", false},
      {"*.*", "abc", false},
      {"*.*", "abc.", true},
      {"a?c", "abc", true},
      {"a?c", "ac", false},
      {"a*?", "ab", true},
      {"a*?", "abc", true},
      {"a*?", "a", false},
      {"*?", "b", true},
      {"*?", "", false},
      {"<a-c>x", "bx", true},
      {"<a-c>x", "dx", false},
      {"<!a-c>x", "dx", true},
      {"<^a-c>x", "dx", true},
      {"<!a-c>x", "bx", false},
      {"<^a-c>x", "bx", false},
      {"<c-a>x", "ax", false},
      {"<c-a>x", "bx", false},
      {"<A-Z>", "q", true},
      {"<a-z>", "Q", true},
      {"<>x", "x", false},
      {"<>x", ">x", false},
      {"<!>x", "ax", false},
      {"<ab", "a", false},
      {"<", "<", false},
      {"*<0-9>.txt", "123.txt", true},
      {"*<0-9>.txt", ".txt", true},
      {"*<0-9>.txt", "12a.txt", false},
      {"*<!0-9>.txt", "abc.txt", true},
      {"*<!0-9>.txt", "ab1.txt", false},
      {"*<a>bc", "abxbc", false},
      {"*<a>bc", "aabc", true},
      {"[a]", "[a]", true},
      {"[a]", "a", false},
      {"c:\\dir\\*.txt", "C:\\DIR\\A.TXT", true},
      {"c:\\dir\\*.txt", "C:\\DIR\\SUB\\A.TXT", true},  // a star covers "\" too
      {"a.b", "aXb", false},                           // "." is ordinary
      {"a\\*", "a\\b", true},                          // "\" is no escape
      {"a>b", "a>b", true},                            // ">" outside a set is ordinary
      // Only A to Z fold: Latin-1 capital E acute (C9) is not small e acute (E9).
      {"\xC9", "\xE9", false},
      {"\xC9", "\xC9", true},
      // A star set ends at ">" unless a range takes it as its upper end.
      {"*<a->b>x", "bbx", true},
      {"*<a->b>x", "bax", false},
      {"*<!>", "a", false},  // empty star set
      {"*<>", "", false},
      {"*<ab", "a", false},  // star set never closed
      // A second star takes the set as a plain one-character set.
      {"**<a>x", "bbax", true},
      {"*<a>x", "bbax", false},
      // Once an item holds the character the rest of the set is not examined.
      {"<ab->", "a", true},
      {"<ab->", "b", false},
      {"*?*x", "ax", true},
      {"*?*x", "x", false},
  };
  for (const MatchCase& c : cases) {
    SCOPED_TRACE(std::string("pattern '") + c.pattern + "' text '" + c.text + "'");
    EXPECT_EQ(IsMatch(c.pattern, c.text), c.match);
  }
}

// A star set whose last character is the "-" of a range has no upper end: it
// is malformed, and the matcher must not look for the end past the pattern.
// The pattern is copied into an exactly sized buffer so that a read past
// its end shows under the address sanitizer.
TEST(WildcardMatch, StarSetEndingInDashIsMalformed) {
  for (const char* pattern : {"*<a-", "*<!a-", "x*<a-", "*<ab-"}) {
    SCOPED_TRACE(pattern);
    const std::string exact(pattern);
    std::vector<char> heap(exact.begin(), exact.end());
    EXPECT_FALSE(IsMatch(std::string(heap.data(), heap.size()), "a"));
    EXPECT_FALSE(IsMatch(exact, "x"));
    EXPECT_FALSE(IsMatch(exact, ""));
  }
}

TEST(WildcardMatch, ArgumentsUnchanged) {
  const std::string pattern = "*.TXT", text = "A.TXT";
  EXPECT_TRUE(IsMatch(pattern, text));
  EXPECT_EQ(pattern, "*.TXT");
  EXPECT_EQ(text, "A.TXT");
}

// Many stars that all find their next character everywhere: a backtracking
// search would try every placement of the stars and never finish.
TEST(WildcardMatch, ManyStarsDoNotBacktrackWithoutEnd) {
  std::string pattern;
  for (int i = 0; i < 40; ++i) pattern += "*a";
  const std::string text(300, 'a');
  EXPECT_FALSE(IsMatch(pattern + "*b", text));
  EXPECT_TRUE(IsMatch(pattern + "*", text));
  EXPECT_TRUE(IsMatch(pattern, text));
  EXPECT_FALSE(IsMatch(pattern, std::string(39, 'a')));
}

// The matcher's definition step by step, recursive and backtracking, on
// texts already lower-cased: every star tries the rest of the pattern at
// each position. Used to check the matcher on many small random cases.
class ReferenceMatcher {
 public:
  static bool Match(const std::string& pattern, const std::string& text) {
    return Main(LowerAscii(pattern), LowerAscii(text));
  }

 private:
  static bool Main(const std::string& p, const std::string& t) {
    if (p == "*") return true;
    size_t i = 0, j = 0;
    while (i < p.size()) {
      if (j == t.size()) return p[i] == '*' && i == p.size() - 1;
      const char c = p[i];
      if (c == '*') return StarStep(p.substr(i), t.substr(j));
      if (c == '?') {
        ++i;
      } else if (c == '<') {
        if (Set(p, &i, t[j]) != 1) return false;
      } else {
        if (c != t[j]) return false;
        ++i;
      }
      ++j;
    }
    return j == t.size();
  }

  // 1 the set holds ch, 0 it does not, -1 malformed; *i moves behind ">".
  static int Set(const std::string& p, size_t* i, char ch) {
    const size_t n = p.size();
    const auto b = [](char x) { return static_cast<unsigned char>(x); };
    size_t q = *i + 1;
    bool negated = false;
    if (q < n && (p[q] == '!' || p[q] == '^')) {
      negated = true;
      ++q;
    }
    if (q >= n || p[q] == '>') return -1;
    bool found = false;
    for (;;) {
      if (q >= n) return -1;
      if (p[q] == '>') break;
      if (q + 1 < n && p[q + 1] == '-') {
        if (q + 2 >= n || p[q + 2] == '>') return -1;
        const bool in = b(p[q]) <= b(ch) && b(ch) <= b(p[q + 2]);
        q += 3;
        if (in) {
          found = true;
          break;
        }
      } else {
        const bool in = p[q] == ch;
        ++q;
        if (in) {
          found = true;
          break;
        }
      }
    }
    while (q < n && p[q] != '>') ++q;
    if (q >= n) return -1;
    *i = q + 1;
    return found != negated ? 1 : 0;
  }

  static bool StarStep(const std::string& p, const std::string& t) {
    const size_t n = p.size();
    size_t i = 1;
    bool has_set = false, negated = false;
    std::bitset<256> set;
    if (i < n && p[i] == '<') {
      has_set = true;
      ++i;
      if (i < n && (p[i] == '!' || p[i] == '^')) {
        negated = true;
        ++i;
      }
      bool closed = false;
      while (i < n) {
        if (p[i] == '>') {
          closed = true;
          ++i;
          break;
        }
        if (i + 1 < n && p[i + 1] == '-') {
          if (i + 2 >= n) return false;
          for (unsigned c = static_cast<unsigned char>(p[i]); c <= static_cast<unsigned char>(p[i + 2]); ++c)
            set.set(c);
          i += 3;
        } else {
          set.set(static_cast<unsigned char>(p[i]));
          ++i;
        }
      }
      if (!closed || set.none()) return false;
    }
    std::string rest = p.substr(i);
    const bool had_rest = !rest.empty();
    size_t j = 0;
    while (!rest.empty() && (rest[0] == '*' || rest[0] == '?')) {
      if (rest[0] == '?') {
        if (j == t.size()) return false;
        ++j;
      }
      rest.erase(0, 1);
    }
    if (had_rest && rest.empty()) return true;
    if (j == t.size()) return false;
    for (; j < t.size(); ++j) {
      if (!rest.empty() && (rest[0] == t[j] || rest[0] == '<') && Main(rest, t.substr(j))) return true;
      if (has_set && set.test(static_cast<unsigned char>(t[j])) == negated) return false;
    }
    return rest.empty();
  }
};

TEST(WildcardMatch, AgreesWithTheBacktrackingDefinition) {
  const std::string pattern_chars = "ab*?<>-!^A";
  const std::string text_chars = "abAB-<>!";
  uint32_t state = 12345;
  const auto next = [&state](uint32_t bound) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state % bound;
  };
  int matches = 0;
  for (int round = 0; round < 60000; ++round) {
    std::string pattern, text;
    const uint32_t pattern_length = next(9), text_length = next(8);
    for (uint32_t i = 0; i < pattern_length; ++i) pattern += pattern_chars[next(static_cast<uint32_t>(pattern_chars.size()))];
    for (uint32_t i = 0; i < text_length; ++i) text += text_chars[next(static_cast<uint32_t>(text_chars.size()))];
    const bool expected = ReferenceMatcher::Match(pattern, text);
    if (expected) ++matches;
    ASSERT_EQ(IsMatch(pattern, text), expected) << "pattern '" << pattern << "' text '" << text << "'";
  }
  // The random cases must reach both answers often enough to mean something.
  EXPECT_GT(matches, 2000);
}

}  // namespace
}  // namespace tovik
