#pragma once
#include <ostream>

#include "cli/CommandLine.h"
#include "cli/ExitCodes.h"

namespace cv::cli {

// cvctl inspect FILE.znf: the header, and whether the file is well formed.
ExitCode RunInspect(const CommandLine& cl, std::ostream& out, std::ostream& err);
// cvctl fetch [--model CV3100|CV3200] [-o FILE] [--server URL] [--ca-file PEM]
ExitCode RunFetch(const CommandLine& cl, std::ostream& out, std::ostream& err);
// cvctl pack IMAGE --device NAME --firmware-version V --date D -o FILE.znf: a firmware file from an image.
ExitCode RunPack(const CommandLine& cl, std::ostream& out, std::ostream& err);
// cvctl doctor
ExitCode RunDoctorCommand(const CommandLine& cl, std::ostream& out, std::ostream& err);

}  // namespace cv::cli
