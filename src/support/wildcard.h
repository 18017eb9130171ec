// The wildcard matcher behind every pattern the engine takes from its host:
// the walker's file masks and folder patterns, the exclusion and
// no-compression lists, and the selection of entries to extract.
//
// Language:
//   ?        any one character
//   *        any run of characters, "\" included
//   <set>    one character of the set: items "c" or ranges "c-d" (byte
//            values c to d, nothing when c > d); "<!set>" or "<^set>"
//            negates. The set ends at the first ">".
//   *<set>   a star limited to runs of characters of the set; here a range
//            "x-y" takes whatever character follows the "-", even ">".
//   other    itself; "[", "]", "\", "." and ">" are ordinary, and there is
//            no escape character.
// Only the letters A to Z are folded to lower case, in the pattern and the
// text alike. The pattern covers the whole text, not a prefix. A malformed
// set ("<", "<>", "<ab", "*<a-") never matches anything.
#ifndef TOVIK_SUPPORT_WILDCARD_H_
#define TOVIK_SUPPORT_WILDCARD_H_

#include <string>

namespace tovik {

// True when the whole text fits the whole pattern.
bool IsMatch(const std::string& pattern, const std::string& text);

}  // namespace tovik

#endif  // TOVIK_SUPPORT_WILDCARD_H_
