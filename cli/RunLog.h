#pragma once
// The support log of one cvctl run (--log FILE): the engines' conversation, the status lines and
// the unit's identity go to it while the command runs; main saves it when the command ends,
// however it ends. Without --log nothing is kept.
#include <ostream>
#include <string>

#include "cli/CommandLine.h"
#include "protocol/SupportLog.h"

namespace cv::cli {

// This run's log; nullptr when --log was not given.
CSupportLog* RunLog();
void SetRunLog(CSupportLog* log);

// The trace hook for an engine of this run: "> / <" lines on err with --trace, and the support
// log. Empty when neither is wanted.
EngineTraceHook RunTraceHook(const CommandLine& cl, std::ostream& err);
// A status line of the run, for --trace and the support log.
void RunStatus(const CommandLine& cl, std::ostream& err, const std::string& text);
// The unit's identity for the log's header.
void RunUnit(const std::string& deviceName, const std::string& unitName, const std::string& bootVersion,
             const std::string& appVersion, const std::string& releaseDate);

}  // namespace cv::cli
