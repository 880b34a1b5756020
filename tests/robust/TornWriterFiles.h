#pragma once
// The versions of each file that cv_torn_writer writes, and that the test expects to find.
#include <cstdint>
#include <string>
#include <vector>

#include "files/SettingsFile.h"

namespace cv::robust {

inline SettingsRecord SettingsVersion(unsigned which) {
  SettingsRecord record = DefaultSettings();
  record.port = which ? 8000 : 23;
  record.autoUpdate = which ? 0 : 1;
  record.pathValid = 1;
  // Long paths, so that most of the record differs between the two versions.
  record.SetFirmwarePath(std::string(1000, which ? 'b' : 'a'));
  return record;
}

struct FirmwareVersion {
  std::string version;
  std::vector<std::uint8_t> image;
};

// Version "2.00" of 3 MiB and "1.00" of 700 KiB, each byte telling which one it belongs to.
inline FirmwareVersion FirmwareVersionOf(unsigned which) {
  FirmwareVersion v;
  v.version = which ? "2.00" : "1.00";
  v.image.resize(which ? 3u << 20 : 700u << 10);
  for (std::size_t i = 0; i < v.image.size(); ++i) {
    v.image[i] = static_cast<std::uint8_t>((i * 31 + (which ? 7 : 101)) ^ (i >> 12));
  }
  return v;
}

}  // namespace cv::robust
