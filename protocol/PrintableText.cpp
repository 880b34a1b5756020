/*
 * Turns bytes into single-line printable text: carriage return, newline and backslash get C-style
 * escapes, other control and non-ASCII bytes become \xHH, and everything else passes through
 * unchanged.
 */
#include "protocol/PrintableText.h"

namespace cv {

std::string PrintableText(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\\') out += "\\\\";
    else if (u < 0x20 || u >= 0x7F) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace cv
