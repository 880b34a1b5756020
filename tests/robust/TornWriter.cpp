// cv_torn_writer: writes one file over and over until it is killed, so that a test can kill it
// at any point of a write.
//   cv_torn_writer settings PATH   the settings record, alternately two different ones
//   cv_torn_writer firmware PATH   a firmware file, alternately a large and a small one
// Prints "writing" once the first write is done.
#include <cstdio>
#include <cstring>
#include <string>

#include "TornWriterFiles.h"
#include "files/FirmwareFile.h"
#include "files/SettingsFile.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cv_torn_writer settings|firmware PATH\n");
    return 2;
  }
  const std::string kind = argv[1];
  const std::string path = argv[2];
  for (unsigned long i = 0;; ++i) {
    bool ok = false;
    if (kind == "settings") {
      ok = cv::CSettingsFile(path).Write(cv::robust::SettingsVersion(i % 2));
    } else if (kind == "firmware") {
      const cv::robust::FirmwareVersion v = cv::robust::FirmwareVersionOf(i % 2);
      std::string reason;
      ok = cv::WriteFirmwareFile(path, "ZN-CV3200", v.version, "2024-05-17", v.image, &reason);
      if (!ok) std::fprintf(stderr, "%s\n", reason.c_str());
    } else {
      return 2;
    }
    if (!ok) return 1;
    if (i == 0) {
      std::printf("writing\n");
      std::fflush(stdout);
    }
  }
}
