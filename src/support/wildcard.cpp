#include "support/wildcard.h"

#include <bitset>
#include <cstdint>
#include <vector>

#include "support/text.h"

namespace tovik {
namespace {

using Byte = unsigned char;

// The matcher is a backtracking scan: a star tries the rest of the pattern
// from each text position in turn, taking one more character (which must be
// in its set, when it has one) after each failed try. The result of trying
// the rest of the pattern from a text position depends on nothing but that
// position, so the tries of each star are computed once, for every text
// position, from the last star of the pattern back to the first. That gives
// the backtracking scan's answers in pattern x text steps, without
// recursion, whatever the pattern holds.

enum class Kind : uint8_t { kLiteral, kAny, kSet, kMalformed };

// One element of the main scan.
struct Element {
  Kind kind = Kind::kLiteral;
  Byte literal = 0;  // kLiteral
  size_t begin = 0;  // kSet: the items, from after "<" (and "!" or "^")
  size_t end = 0;    //       to the closing ">"
  bool negated = false;
};

// A star, with the run of "*" and "?" that follows it, and the elements of
// the main scan from there up to the next star or the end of the pattern.
struct Star {
  size_t position = 0;  // of the "*"
  bool malformed = false;
  std::bitset<256> allowed;  // characters the star may take
  size_t questions = 0;      // "?" in the run after the star (and its set)
  bool run_took_rest = false;
  size_t rest = 0;  // where the rest begins behind the run
  bool rest_empty = false;
  std::vector<Element> elements;
};

enum class SetAnswer { kIn, kOut, kMalformed };

// A main-scan set, items tried in order: the first that holds `c` ends the
// search, so what follows it is not examined.
SetAnswer SetHolds(const std::string& p, size_t begin, size_t end, Byte c) {
  size_t i = begin;
  while (i < end) {
    const Byte low = static_cast<Byte>(p[i]);
    if (i + 1 < end && p[i + 1] == '-') {
      if (i + 2 >= end) return SetAnswer::kMalformed;  // "c->": no upper end
      const Byte high = static_cast<Byte>(p[i + 2]);
      if (low <= c && c <= high) return SetAnswer::kIn;
      i += 3;
    } else {
      if (low == c) return SetAnswer::kIn;
      ++i;
    }
  }
  return SetAnswer::kOut;
}

class Matcher {
 public:
  Matcher(std::string pattern, std::string text)
      : p_(std::move(pattern)), t_(std::move(text)), n_(t_.size()) {}

  bool Run() {
    if (p_ == "*") return true;
    Parse();
    scans_.resize(stars_.size());
    for (size_t k = stars_.size(); k-- > 0;) {
      ComputeScan(k);
      if (k + 1 < scans_.size()) std::vector<uint8_t>().swap(scans_[k + 1]);
    }
    return Walk(head_, 0, 0);
  }

 private:
  // Splits the pattern into the head elements and the stars. Parsing stops
  // at the first malformed set: the scan fails when it gets there, and it
  // cannot succeed without getting there.
  void Parse() {
    size_t p = ParseElements(0, &head_);
    while (p < p_.size()) {
      Star star;
      star.position = p;
      p = ParseStarSet(p, &star);
      if (star.malformed) {
        stars_.push_back(std::move(star));
        return;
      }
      const bool had_rest = p < p_.size();
      while (p < p_.size() && (p_[p] == '*' || p_[p] == '?')) {
        if (p_[p] == '?') ++star.questions;
        ++p;
      }
      star.rest = p;
      star.rest_empty = p == p_.size();
      star.run_took_rest = had_rest && star.rest_empty;
      p = ParseElements(p, &star.elements);
      stars_.push_back(std::move(star));
    }
  }

  // Main-scan elements from p up to a star or the end; answers where it stopped.
  size_t ParseElements(size_t p, std::vector<Element>* out) {
    const size_t m = p_.size();
    while (p < m && p_[p] != '*') {
      Element e;
      const char c = p_[p];
      if (c == '?') {
        e.kind = Kind::kAny;
        ++p;
      } else if (c == '<') {
        size_t q = p + 1;
        if (q < m && (p_[q] == '!' || p_[q] == '^')) {
          e.negated = true;
          ++q;
        }
        const size_t close = q < m && p_[q] != '>' ? p_.find('>', q) : std::string::npos;
        if (close == std::string::npos) {
          e.kind = Kind::kMalformed;  // "<", "<>", "<!>", or no closing ">"
          out->push_back(e);
          return m;
        }
        e.kind = Kind::kSet;
        e.begin = q;
        e.end = close;
        p = close + 1;
      } else {
        e.literal = static_cast<Byte>(c);
        ++p;
      }
      out->push_back(e);
    }
    return p;
  }

  // The set of the star at p ("*<...>"), if any; answers where the rest
  // begins. Here a range takes the character after its "-" whatever it is;
  // a "-" that ends the pattern leaves the range without an upper end.
  size_t ParseStarSet(size_t p, Star* star) {
    const size_t m = p_.size();
    if (p + 1 >= m || p_[p + 1] != '<') {
      star->allowed.set();
      return p + 1;
    }
    size_t i = p + 2;
    bool negated = false;
    if (i < m && (p_[i] == '!' || p_[i] == '^')) {
      negated = true;
      ++i;
    }
    std::bitset<256> set;
    bool closed = false;
    while (i < m) {
      const Byte x = static_cast<Byte>(p_[i]);
      if (x == '>') {
        closed = true;
        ++i;
        break;
      }
      if (i + 1 < m && p_[i + 1] == '-') {
        if (i + 2 >= m) break;
        const Byte y = static_cast<Byte>(p_[i + 2]);
        for (unsigned c = x; c <= y; ++c) set.set(c);
        i += 3;
      } else {
        set.set(x);
        ++i;
      }
    }
    if (!closed || set.none()) {
      star->malformed = true;
      return m;
    }
    star->allowed = negated ? ~set : set;
    return i;
  }

  // The main scan over `elements` from text position t; behind them comes
  // star `next` (none when next is the star count).
  bool Walk(const std::vector<Element>& elements, size_t t, size_t next) const {
    for (const Element& e : elements) {
      if (t == n_) return false;
      const Byte c = static_cast<Byte>(t_[t]);
      switch (e.kind) {
        case Kind::kAny:
          break;
        case Kind::kLiteral:
          if (e.literal != c) return false;
          break;
        case Kind::kSet: {
          const SetAnswer a = SetHolds(p_, e.begin, e.end, c);
          if (a == SetAnswer::kMalformed) return false;
          if ((a == SetAnswer::kIn) == e.negated) return false;
          break;
        }
        case Kind::kMalformed:
          return false;
      }
      ++t;
    }
    if (next == stars_.size()) return t == n_;
    // A text used up at a star fits only a star that ends the pattern.
    if (t == n_) return stars_[next].position + 1 == p_.size();
    return StarStep(next, t);
  }

  // The star step of star k with the text from u (u < n_).
  bool StarStep(size_t k, size_t u) const {
    const Star& star = stars_[k];
    if (star.malformed) return false;
    const size_t from = u + star.questions;
    if (from > n_) return false;
    if (star.run_took_rest) return true;
    if (from == n_) return false;
    return scans_[k][from] != 0;
  }

  // scans_[k][v]: whether the scan of star k, started at text position v,
  // succeeds. At v the rest is tried when its first character is that text
  // character or "<"; failing that the star takes the character.
  void ComputeScan(size_t k) {
    const Star& star = stars_[k];
    if (star.malformed || star.run_took_rest) return;
    std::vector<uint8_t>& scan = scans_[k];
    scan.assign(n_ + 1, 0);
    scan[n_] = star.rest_empty ? 1 : 0;
    const Byte first = star.rest_empty ? 0 : static_cast<Byte>(p_[star.rest]);
    for (size_t v = n_; v-- > 0;) {
      const Byte c = static_cast<Byte>(t_[v]);
      bool hit = false;
      if (!star.rest_empty && (first == c || first == '<')) hit = Walk(star.elements, v, k + 1);
      scan[v] = hit || (star.allowed.test(c) && scan[v + 1]) ? 1 : 0;
    }
  }

  const std::string p_;
  const std::string t_;
  const size_t n_;
  std::vector<Element> head_;
  std::vector<Star> stars_;
  std::vector<std::vector<uint8_t>> scans_;
};

}  // namespace

bool IsMatch(const std::string& pattern, const std::string& text) {
  return Matcher(LowerAscii(pattern), LowerAscii(text)).Run();
}

}  // namespace tovik
