#pragma once
#include <ostream>
#include <string>

#include "cli/RunLog.h"
#include "protocol/PrintableText.h"

namespace cv::cli {

enum ExitCode : int {
  kExitDone = 0,
  kExitNotFound = 1,       // no unit answered within --timeout
  kExitUsage = 2,          // bad arguments or values; nothing was sent
  kExitLinkLost = 3,       // the link was lost or the unit did not answer
  kExitFileError = 4,      // a firmware file could not be read, fetched or written
  kExitModelMismatch = 5,  // the file is for the other model and --force was not given
  kExitOlderRefused = 6,   // the file is older than the unit's firmware and --allow-older was not given
  kExitInterrupted = 130,  // Ctrl-C (SIGINT); SIGTERM gives 143 (128 + the signal's number)
};

// Prints "cvctl: message" on the error stream and gives the exit code back. A message may quote
// the unit or a file, so it is shown through PrintableText.
inline ExitCode Fail(std::ostream& err, ExitCode code, const std::string& message) {
  err << "cvctl: " << PrintableText(message) << "\n";
  if (CSupportLog* log = RunLog()) log->Status("cvctl: " + message);
  return code;
}

}  // namespace cv::cli
