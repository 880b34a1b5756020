/*
 * Refuses firmware texts that hold any character outside printable ASCII, or any round, angle or
 * square bracket. It reports the first such character of the version, and only then checks the
 * release date.
 */
#include "ui/download/FirmwareTextCheck.h"

#include <cstdio>
#include <cstring>
#include <string_view>

namespace cv::gui {
namespace {

// The character as the user can read it in a message: itself, or its code.
std::string Shown(unsigned char c) {
  // A printable character is shown quoted, as 'A'; any other is shown as its code, so a line feed
  // shows as 0x0A.
  if (c >= 0x20 && c < 0x7F) return std::string("'") + static_cast<char>(c) + "'";
  char code[8];
  std::snprintf(code, sizeof code, "0x%02X", c);
  return code;
}

std::string CheckText(std::string_view what, std::string_view text) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool plain = c >= 0x20 && c < 0x7F;
    // The printable test comes first, so strchr never sees a NUL.
    if (plain && std::strchr("()<>[]", ch) == nullptr) continue;
    return "The firmware file cannot be used: its " + std::string(what) + " holds the character " + Shown(c) +
           ", which cannot be written into the unit (brackets of any kind and control characters are not "
           "allowed).";
  }
  return {};
}

}  // namespace

std::string UnsendableTextReason(const FirmwareHeader& header) {
  if (std::string reason = CheckText("firmware version", header.Version()); !reason.empty()) return reason;
  return CheckText("release date", header.ReleaseDate());
}

}  // namespace cv::gui
