// Byte-string helpers shared by every subsystem. Case folding is the
// engine's own and touches only the ASCII letters A to Z, never the locale.
#ifndef TOVIK_SUPPORT_TEXT_H_
#define TOVIK_SUPPORT_TEXT_H_

#include <string>

namespace tovik {

// Every "\" becomes "/" (in place).
void ToForwardSlashes(std::string* text);
// Every "/" becomes "\" (in place).
void ToBackSlashes(std::string* text);

std::string LowerAscii(std::string text);
std::string UpperAscii(std::string text);

// Compares byte by byte after mapping a-z onto A-Z; only the sign matters.
int CompareText(const std::string& a, const std::string& b);
inline bool SameText(const std::string& a, const std::string& b) { return CompareText(a, b) == 0; }

// Removes leading and trailing spaces and control characters (bytes <= 32).
std::string Trim(const std::string& text);
// Empty or only spaces and control characters.
inline bool IsBlank(const std::string& text) { return Trim(text).empty(); }

// The first or last n characters; the whole string when shorter; empty for n <= 0.
std::string LeftChars(const std::string& text, int n);
std::string RightChars(const std::string& text, int n);

// Holds a byte above 127 and is valid UTF-8 throughout.
bool IsNonAsciiUtf8(const std::string& text);

// "%3.3d": at least three digits with leading zeros.
std::string ThreeDigits(int n);

}  // namespace tovik

#endif  // TOVIK_SUPPORT_TEXT_H_
