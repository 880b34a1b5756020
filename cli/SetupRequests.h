#pragma once
// What the write commands share: the buffers a request hands to the engine, finding the unit,
// and waiting for all eight channels' acknowledgements.
#include <array>
#include <ostream>

#include "cli/CommandLine.h"
#include "cli/ExitCodes.h"
#include "cli/SetupSession.h"
#include "protocol/Catalogue.h"

namespace cv::cli {

// Buffers handed to the engine with a request. Declared before the session that reads them, so
// they outlive it.
struct RequestBuffers {
  char unitName[kUnitNameLength + 1] = {};
  char clockText[50] = {};
  NetworkSettings network{};
  std::uint8_t rs232[kRs232PropertyCount] = {};
  std::int32_t levels[8] = {};
  SensorChannelSettings sensor[8] = {};
};

// Finds the unit; prints why not.
inline ExitCode Connected(CSetupSession& session, std::ostream& err) {
  std::string error;
  const ExitCode code = session.Connect(error);
  return code == kExitDone ? code : Fail(err, code, error);
}

inline bool All(const std::array<bool, 8>& flags) {
  for (bool f : flags)
    if (!f) return false;
  return true;
}

// set sensor CHANNEL --mode ... (the sensor tab's "Set").
ExitCode SetSensorChannel(const CommandLine& cl, std::ostream& out, std::ostream& err);

}  // namespace cv::cli
