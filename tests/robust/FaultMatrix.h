#pragma once
// The fault matrix: every phase of both conversations, each fault kind, each transport, and what
// the engines must make of it.
#include <string>
#include <vector>

#include "sim/SimUnit.h"

namespace cv::robust {

enum class Conversation { kDownload, kSetup };
enum class Transport { kPty, kTcp };

// What a setup row asks of the engine once the unit information has been read.
enum class SetupAction {
  kNone,
  kTcpIpTab, kRs232Tab, kIrTab, kRsoTab, kTriggerTab, kSensorTab, kStatusTab,
  kUnitName, kClock, kRs232Write, kTriggerWrite, kSensorWrite, kNetwork,
};

// The documented end of a faulted run.
enum class Outcome {
  kCompletes,     // no loss: the update completes, or the setup request ends as it should
  kTextShown,     // a read answered wrong: its text reaches the page as it is, and on as above
  kNotDetected,   // "Not Detected Device!", then the unit is found again and on as above
  kLost,          // "Disconnected!!! Check the Cable Connection" and the loss notices within the
                  // bound, then the unit is found again and on as above
  kLostOnPage3,   // the same during the download run: Back enabled after a finishing step; the
                  // serial scan finds the unit again, over TCP/IP the watchdog ends the run
  kWatchdog,      // the watchdog's log line 31 ticks after the last byte; nothing completed
  kContinues,     // a poll or the keep-alive goes on without a loss
  kRestarts,      // "Rebooting...", and the unit is found again after its restart
};

const char* OutcomeName(Outcome outcome);
const char* FaultKindName(SimFaultKind kind);

struct Phase {
  const char* name;
  // The fault's trigger as cvsim writes it after "KIND@": a mnemonic ("ReadUN", "GETRTC#1"),
  // "start" or "echo:K"; "probe" stands for the identity probe of the transport.
  std::string trigger;
  SetupAction action = SetupAction::kNone;
  bool startInApplication = false;  // download: the unit runs its application at first
  unsigned textMessage = 0;         // kTextShown: the notification carrying the read's text
  // The fault is armed only once the engine idles with its last probe answered, so that the
  // next probe is a keep-alive probe however many the identification took.
  bool armWhenIdle = false;
};

struct MatrixRow {
  Conversation conversation;
  Transport transport;
  Phase phase;
  SimFaultKind kind;
  Outcome outcome;
  int boundTicks;  // the loss comes at most this many ticks after the faulted command
  SimPhaseFault fault;

  std::string Name() const;
};

// The rows of one conversation over one transport, with the outcome each must reach.
std::vector<MatrixRow> MatrixRows(Conversation conversation, Transport transport);

}  // namespace cv::robust
