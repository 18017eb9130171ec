/*
 * Converts, compares and cuts strings byte by byte, without regard to multi-byte characters; only
 * IsNonAsciiUtf8 looks at the encoding.
 */
#include "support/text.h"

#include <cstdio>

#include "platform/utf8.h"

namespace tovik {

void ToForwardSlashes(std::string* text) {
  for (char& c : *text)
    if (c == '\\') c = '/';
}

void ToBackSlashes(std::string* text) {
  for (char& c : *text)
    if (c == '/') c = '\\';
}

std::string LowerAscii(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

std::string UpperAscii(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return text;
}

int CompareText(const std::string& a, const std::string& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    // Unsigned bytes make those above 127 sort after ASCII. Folding to upper case also decides the
    // order around "_" (95), which sorts after "z", compared as 90.
    unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
    if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
    if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::string Trim(const std::string& text) {
  // The casts below keep bytes above 127 from turning negative where char is signed and being
  // trimmed as control characters.
  size_t begin = 0, end = text.size();
  while (begin < end && static_cast<unsigned char>(text[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(text[end - 1]) <= ' ') --end;
  return text.substr(begin, end - begin);
}

std::string LeftChars(const std::string& text, int n) {
  if (n <= 0) return std::string();
  return text.substr(0, static_cast<size_t>(n));
}

std::string RightChars(const std::string& text, int n) {
  if (n <= 0) return std::string();
  // Without this test the subtraction below would wrap around when n exceeds the size.
  if (static_cast<size_t>(n) >= text.size()) return text;
  return text.substr(text.size() - static_cast<size_t>(n));
}

bool IsNonAsciiUtf8(const std::string& text) {
  bool non_ascii = false;
  return ValidUtf8(text, &non_ascii) && non_ascii;
}

std::string ThreeDigits(int n) {
  char buffer[16];
  // 7 gives "007" and 1234 stays "1234"; a 32-bit int needs at most 11 characters, so the buffer
  // is large enough.
  std::snprintf(buffer, sizeof buffer, "%3.3d", n);
  return buffer;
}

}  // namespace tovik
