// UTF-8 validity, for deciding how a name's bytes are to be read.
#ifndef TOVIK_PLATFORM_UTF8_H_
#define TOVIK_PLATFORM_UTF8_H_

#include <string>

namespace tovik {

// Whether `text` is well-formed UTF-8 (no overlong two-byte forms, no cut
// sequences). `non_ascii`, when given, tells whether a byte above 127 was met.
inline bool ValidUtf8(const std::string& text, bool* non_ascii = nullptr) {
  bool wide = false;
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (length == 0 || (length == 2 && c < 0xC2) || i + length > text.size()) return false;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    if (length > 1) wide = true;
    i += length;
  }
  if (non_ascii) *non_ascii = wide;
  return true;
}

}  // namespace tovik

#endif  // TOVIK_PLATFORM_UTF8_H_
