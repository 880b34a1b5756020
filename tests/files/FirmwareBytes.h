#pragma once
// Firmware files for tests, made through the project's own writer and then bent as a case needs.
#include <cstdint>
#include <string>
#include <vector>

#include "files/FirmwareFile.h"

namespace cv::test {

// A recognisable image: byte i is i * 7 + 3 (mod 256), so shifted or cut images show.
inline std::vector<std::uint8_t> PatternImage(std::size_t size) {
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) {
    image[i] = static_cast<std::uint8_t>(i * 7 + 3);
  }
  return image;
}

// A valid file whose image holds `present` of the `announced` bytes (all of them by default).
inline std::vector<std::uint8_t> FirmwareBytes(const std::string& deviceName,
                                               std::size_t announced,
                                               std::size_t present = SIZE_MAX) {
  auto header = MakeFirmwareHeader(deviceName, "2.10", "2024/05/17", announced);
  const auto image = PatternImage(announced);
  auto bytes = EncodeFirmwareFile(*header, image);
  if (present < announced) {
    bytes.resize(kFirmwareHeaderSize + present);
  }
  return bytes;
}

inline std::string AsString(const std::vector<std::uint8_t>& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace cv::test
