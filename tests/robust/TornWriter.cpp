// cv_torn_writer: writes one file over and over until it is killed, so that a test can kill it
// at any point of a write.
//   cv_torn_writer settings PATH   the settings record, alternately two different ones
//   cv_torn_writer firmware PATH   a firmware file, alternately a large and a small one
// Prints "writing" once the first write is done.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "TornWriterFiles.h"
#include "files/AtomicFile.h"
#include "files/FirmwareFile.h"
#include "files/SettingsFile.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: cv_torn_writer settings|firmware PATH\n");
    return 2;
  }
  const std::string kind = argv[1];
  const std::string path = argv[2];
  // Both files are encoded before the loop: encoding the large one takes longer than writing
  // it (far longer under the sanitizers), and a kill that lands there would test nothing. The
  // loop then does what WriteFirmwareFile does once the bytes are ready.
  std::vector<std::vector<std::uint8_t>> files;
  if (kind == "firmware") {
    for (unsigned which : {0u, 1u}) {
      const cv::robust::FirmwareVersion v = cv::robust::FirmwareVersionOf(which);
      const auto header = cv::MakeFirmwareHeader("ZN-CV3200", v.version, "2024-05-17", v.image.size());
      if (!header) return 1;
      files.push_back(cv::EncodeFirmwareFile(*header, v.image));
    }
  }
  for (unsigned long i = 0;; ++i) {
    bool ok = false;
    if (kind == "settings") {
      ok = cv::CSettingsFile(path).Write(cv::robust::SettingsVersion(i % 2));
    } else if (kind == "firmware") {
      std::string reason;
      ok = cv::WriteFileAtomically(path, files[i % 2], &reason);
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
