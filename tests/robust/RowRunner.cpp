/*
 * Drives one fault-matrix row through three stages that Step() advances. First comes a faulted
 * wizard run against a simulated unit that carries the row's fault. Then a settling stage waits
 * out any restart and checks where the unit was left. Last, a clean second run on the same server
 * must find the unit and finish its work. Fault effects are measured from FaultSeq(): the faulted
 * send, the last transfer request, or the last status at firing. Each failed check adds a message
 * to m_failures, Finish() stops the run and the server, and Report() prints the failures with the
 * tail of each run's log.
 */
#include "RowRunner.h"

#include <sstream>

#include "msg/Messages.h"
#include "protocol/StatusTexts.h"
#include "sim/SimFaultText.h"

namespace cv::robust {
namespace {

// Generous guards against a run that never ends; the outcome itself is judged in ticks.
constexpr auto kFaultedGuard = std::chrono::seconds(150);
constexpr auto kNextGuard = std::chrono::seconds(150);
constexpr std::uint64_t kWatchdogTicks = 31;  // 30 to count down, the 31st finds 0

// Held as std::string because StatusAfter compares against a std::string reference on every step.
const std::string kLostText(kStatusDisconnected);
const std::string kConnectedText(kStatusConnected);
const std::string kNotDetectedText(kStatusNotDetected);

// Rounds the image up to whole 256-byte blocks, zero-filled, which is the form StepNext compares
// the unit's stored image against: 700 bytes become (700+255)/256*256 = 768, 512 stays 512, and an
// empty image stays empty.
std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> bytes) {
  bytes.resize((bytes.size() + 255) / 256 * 256, 0);
  return bytes;
}

// Steps after whose failure Back must be enabled again on page 3; CheckLoss checks this only for
// kLostOnPage3 rows.
bool IsFinishingStep(const std::string& mnemonic) {
  return mnemonic == "SaveAV" || mnemonic == "SaveRD" || mnemonic == "JumpAP";
}

}  // namespace

// Builds the server and starts the faulted run at once; if the server does not start, the row ends
// as done with one failure and Step() does nothing further.
CRowRunner::CRowRunner(IMessageLoop& qt, MatrixRow row, const std::vector<std::uint8_t>& image, std::string dir)
    : m_qt(qt), m_row(std::move(row)), m_image(image), m_dir(std::move(dir)) {
  SimServerOptions options;
  options.transport = m_row.transport == Transport::kPty ? SimServerOptions::Transport::kPty
                                                         : SimServerOptions::Transport::kTcp;
  options.linkPath = m_row.transport == Transport::kPty ? m_dir + "/unit" : std::string();
  options.restartDelayMs = 200;
  options.unplugMs = 200;
  // Setup conversations always start against a running application; download rows start in the
  // boot loader unless their phase says otherwise.
  const bool application =
      m_row.conversation == Conversation::kSetup || m_row.phase.startInApplication;
  CSimUnit unit(SimModel::kCV3200, application ? SimMode::kApplication : SimMode::kBootLoader);
  // Rows that do not arm when idle carry the fault from the first byte; the others are armed later
  // by StepFaulted, once the next probe is a keep-alive probe.
  if (!m_row.phase.armWhenIdle) {
    SimFaults faults;
    faults.phaseFaults.push_back(m_row.fault);
    unit.SetFaults(faults);
    m_armed = true;
  }
  m_server = std::make_unique<CSimServer>(options, std::move(unit));
  std::string error;
  if (!m_server->Start(&error)) {
    Fail("the simulated unit did not start: " + error);
    m_stage = Stage::kDone;
    return;
  }
  StartFaultedRun();
}

// The run goes first because runs hold a reference to *m_server.
CRowRunner::~CRowRunner() {
  m_run.reset();
  m_server.reset();
}

// Null when the current run is of the other kind or there is no run; callers tell the two
// conversations apart by which cast is non-null.
CDownloadRun* CRowRunner::Download() const { return dynamic_cast<CDownloadRun*>(m_run.get()); }
CSetupRun* CRowRunner::Setup() const { return dynamic_cast<CSetupRun*>(m_run.get()); }

void CRowRunner::Fail(const std::string& why) { m_failures.push_back(why); }

void CRowRunner::StartFaultedRun() {
  // The same path the server was given as its pty link; over TCP, PortsFor replaces it with a path
  // that names nothing.
  const std::string port = m_dir + "/unit";
  if (m_row.conversation == Conversation::kDownload) {
    // The keep-alive row stays on page 1 until its fault has had its effect.
    auto hold = [this] { return HoldOnPage1(); };
    m_run = std::make_unique<CDownloadRun>(m_qt, *m_server, m_row.transport, port, m_image, hold);
  } else {
    m_run = std::make_unique<CSetupRun>(m_qt, *m_server, m_row.transport, port, m_row.phase.action);
  }
  m_run->Start();
  m_deadline = std::chrono::steady_clock::now() + kFaultedGuard;
}

// Asks the unit inside the server how many phase faults have fired; any count above zero counts as
// fired.
bool CRowRunner::FaultFired() {
  return m_server->WithUnit([](CSimUnit& unit) { return unit.PhaseFaultsFired(); }) > 0;
}

const TraceEvent* CRowRunner::FaultedSend() const {
  const std::string& mnemonic = m_row.fault.mnemonic;
  if (mnemonic.empty()) return nullptr;
  // Only sends from the arming point on are counted, so sends made before an idle row was armed
  // cannot match. occurrence picks the nth match, e.g. 2 returns the second send containing the
  // mnemonic; an occurrence below 1 never matches.
  int seen = 0;
  const auto& trace = m_run->Trace();
  for (std::size_t i = m_traceAtArming; i < trace.size(); ++i) {
    if (trace[i].sent && trace[i].text.find(mnemonic) != std::string::npos && ++seen == m_row.fault.occurrence) {
      return &trace[i];
    }
  }
  return nullptr;
}

std::uint64_t CRowRunner::FaultSeq() const {
  if (const TraceEvent* send = FaultedSend()) return send->seq;
  // A transfer fault: counted from the download request that opened the transfer.
  const auto& trace = m_run->Trace();
  // Scans backwards so that the latest download request wins; with none, falls back to the last
  // status sequence seen when the fault fired, which is 0 if there was no status yet.
  for (std::size_t i = trace.size(); i-- > 0;)
    if (trace[i].sent && trace[i].text == "(DownFW)") return trace[i].seq;
  return m_seqAtFire;
}

bool CRowRunner::HoldOnPage1() const {
  // Only rows armed when idle are held; until the fault has fired they stay on page 1, where the
  // keep-alive probes run.
  if (!m_row.phase.armWhenIdle) return false;
  if (!m_fired || !m_run) return true;
  const std::uint64_t from = FaultSeq();
  if (m_run->StatusAfter(kLostText, from)) return false;
  // Without a loss: two probes answered after the fault, the keep-alive has come through it.
  int answers = 0;
  for (const TraceEvent& e : m_run->Trace()) {
    // Counts only received events after the fault whose text equals one of the two reply texts.
    answers += !e.sent && e.seq > from && (e.text == "TOLBARUK" || e.text == "MIRSADELF") ? 1 : 0;
  }
  return answers < 2;
}

std::vector<std::string> CRowRunner::RunLog(const char* title) const {
  std::vector<std::string> log{title};
  if (!m_run) return log;
  for (const StatusEvent& e : m_run->Frame().statuses) log.push_back("status: " + e.text);
  const auto& trace = m_run->Trace();
  // Keeps the last 40 trace events, e.g. of 100 events entries 60 to 99; each line shows timer 1's
  // ticks at that event.
  const std::size_t from = trace.size() > 40 ? trace.size() - 40 : 0;
  for (std::size_t i = from; i < trace.size(); ++i) {
    log.push_back(std::string(trace[i].sent ? "sent: " : "got: ") + trace[i].text + "  [t1=" +
                  std::to_string(trace[i].at.ticks[1]) + "]");
  }
  log.push_back("engine state " + std::to_string(m_run->EngineState()));
  return log;
}

bool CRowRunner::GoalAfter(std::uint64_t seq) const {
  // Seq 0 means no loss to recover from, so the goal alone suffices.
  if (!m_run->GoalReached()) return false;
  // After a loss the unit must have been found again; the goal then follows.
  return seq == 0 || m_run->StatusAfter(kConnectedText, seq) != nullptr;
}

void CRowRunner::CheckLoss(const StatusEvent& lost) {
  const TraceEvent* send = FaultedSend();
  // The bound is measured on the timer that was running at the faulted send, and only for timers 1
  // to 4, the ones a TickStamp records. For example, a send at 10 ticks and a loss at 25 ticks is
  // 15 ticks, a failure when boundTicks is 12.
  if (send && send->timer >= 1 && send->timer <= 4) {
    const std::uint64_t ticks = lost.at.ticks[send->timer] - send->at.ticks[send->timer];
    if (ticks > static_cast<std::uint64_t>(m_row.boundTicks)) {
      Fail("lost " + std::to_string(ticks) + " ticks of timer " + std::to_string(send->timer) +
           " after the faulted command, more than " + std::to_string(m_row.boundTicks));
    }
  }
  const CEventFrame& frame = m_run->Frame();
  if (CSetupRun* setup = Setup()) {
    // A setup loss must reach both the unit page and the tab host.
    if (setup->UnitPage().Of(UM_LINK_LOST).empty() || setup->TabHost().Of(UM_LINK_LOST).empty()) {
      Fail("the unit page and the tab host were not both told of the loss");
    }
  } else if (CDownloadRun* download = Download()) {
    if (download->Page1().Of(UM_LINK_LOST).empty()) Fail("page 1 was not told of the loss");
    // Page 2 is only required to hear of the loss if it was registered before the loss status.
    if (download->Page2RegisteredBefore(lost.seq) && download->Page2().Of(UM_LINK_LOST).empty()) {
      Fail("page 2 was not told of the loss");
    }
  }
  // Next is checked only on page index 0 or 1; one disabling event after FaultSeq is enough, even
  // if Next was enabled again later.
  const bool onFirstPages = frame.pageIndex <= 1;
  if (onFirstPages) {
    bool disabled = false;
    for (const ButtonEvent& e : frame.next) disabled |= !e.enabled && e.seq > FaultSeq();
    if (!disabled) Fail("Next was not disabled after the loss");
  }
  if (m_row.outcome == Outcome::kLostOnPage3 && IsFinishingStep(m_row.fault.mnemonic)) {
    bool backEnabled = false;
    for (const ButtonEvent& e : frame.back) backEnabled |= e.enabled && e.seq > FaultSeq();
    if (!backEnabled) Fail("Back was not enabled after a finishing step failed");
  }
}

// The settling stage does not step the run, because the faulted run has already been stopped and
// only the server is consulted.
void CRowRunner::Step() {
  switch (m_stage) {
    case Stage::kFaulted:
      m_run->Step();
      StepFaulted();
      break;
    case Stage::kSettling:
      StepSettling();
      break;
    case Stage::kNext:
      m_run->Step();
      StepNext();
      break;
    case Stage::kDone:
      break;
  }
}

void CRowRunner::StepFaulted() {
  if (!m_armed) {
    // Idle, and the last probe answered: the next probe is a keep-alive probe.
    const auto& trace = m_run->Trace();
    if (m_run->EngineState() == 97 && !trace.empty() && !trace.back().sent) {
      m_server->WithUnit([this](CSimUnit& unit) {
        SimFaults faults;
        faults.phaseFaults.push_back(m_row.fault);
        unit.SetFaults(faults);
      });
      m_armed = true;
      // The trace length at arming becomes where FaultedSend starts its search.
      m_traceAtArming = trace.size();
    }
  }
  // Latched once: the last status sequence at that moment, or 0 if none, becomes the fallback for
  // FaultSeq, and the setup poll count is saved so that kContinues can require three more polls.
  if (m_armed && !m_fired && FaultFired()) {
    m_fired = true;
    m_seqAtFire = m_run->Frame().statuses.empty() ? 0 : m_run->Frame().statuses.back().seq;
    if (CSetupRun* setup = Setup()) m_progressAtFire = setup->PollProgress();
  }
  if (std::chrono::steady_clock::now() > m_deadline) {
    Fail(std::string("no outcome before the guard ran out (fault ") + (m_fired ? "fired" : "never fired") + ")");
    Finish();
    return;
  }
  // Nothing is judged until the fault fires; the guard above still ends a row whose fault never
  // fires.
  if (!m_fired) return;

  const std::uint64_t from = FaultSeq();
  const StatusEvent* lost = m_run->StatusAfter(kLostText, from);
  CDownloadRun* download = Download();
  // The watchdog and completion log lines exist only on a download run's page 3; for setup runs
  // both stay false.
  const bool watchdog = download && download->LogHas(CFirmwareEngine::kWatchdogLine);
  const bool completed = download && download->LogHas(CFirmwareEngine::kCompletedLine);

  bool done = false;
  switch (m_row.outcome) {
    case Outcome::kCompletes:
    case Outcome::kTextShown:
    case Outcome::kContinues:
    case Outcome::kRestarts:
      // These outcomes must keep the link, so either a loss status or the watchdog line ends the
      // row as failed.
      if (lost || watchdog) {
        Fail("the link was lost, which this fault must not do");
        done = true;
        break;
      }
      if (m_row.outcome == Outcome::kContinues) {
        if (CSetupRun* setup = Setup()) {
          // An idle-armed setup row continues once five open probes have been sent after the
          // fault. Any other setup row needs three more poll results than at firing, e.g. 4 at
          // firing means done at 7.
          if (m_row.phase.armWhenIdle) {
            int probes = 0;
            for (const TraceEvent& e : m_run->Trace())
              probes += e.sent && e.seq > from && e.text.find("(Open") == 0 ? 1 : 0;
            done = probes >= 5;
          } else {
            done = setup->PollProgress() >= m_progressAtFire + 3;
          }
        }
        break;
      }
      if (m_row.outcome == Outcome::kRestarts) {
        done = m_run->GoalReached();
        break;
      }
      // kCompletes and kTextShown both end with the goal; kTextShown must also find "ERROR"
      // delivered for the row's text message on some page.
      done = m_run->GoalReached();
      if (done && m_row.outcome == Outcome::kTextShown) {
        bool shown = false;
        if (CSetupRun* setup = Setup()) shown = setup->TextShown(m_row.phase.textMessage, "ERROR");
        if (download) {
          for (const auto* page : {&download->Page1(), &download->Page2()})
            for (const auto& e : page->Of(m_row.phase.textMessage)) shown |= e.text == "ERROR";
        }
        if (!shown) Fail("the wrong answer's text did not reach the page");
      }
      break;
    case Outcome::kNotDetected:
      if (lost || watchdog) {
        Fail("the link was lost; a unit that is not identified is only \"Not Detected Device!\"");
        done = true;
        break;
      }
      // The not-detected status must follow the fault, and then the goal must be reached with a
      // reconnection after that status.
      if (const StatusEvent* notDetected = m_run->StatusAfter(kNotDetectedText, from)) {
        done = GoalAfter(notDetected->seq);
      }
      break;
    case Outcome::kLost:
      if (watchdog) {
        Fail("the watchdog ended the run; a missing reply before the transfer is a loss");
        done = true;
        break;
      }
      if (!lost) break;
      // A setup request is not made again after the loss: found again and idle is the goal.
      done = download ? GoalAfter(lost->seq)
                      : m_run->StatusAfter(kConnectedText, lost->seq) && m_run->EngineState() == 97;
      break;
    case Outcome::kLostOnPage3:
      if (completed) {
        Fail("the update completed although a step failed");
        done = true;
        break;
      }
      if (!lost) break;
      // Over a pty the row is done once the unit is found again after the loss; over TCP it is
      // done only when the watchdog line appears.
      done = m_row.transport == Transport::kPty ? m_run->StatusAfter(kConnectedText, lost->seq) != nullptr
                                                : watchdog;
      break;
    case Outcome::kWatchdog:
      if (completed) {
        Fail("the update completed although the transfer was broken");
        done = true;
        break;
      }
      if (!watchdog) break;
      done = true;
      if (!m_run->StatusAfter(kLostText, from)) Fail("the status line did not say the link was lost");
      // The watchdog must fire exactly kWatchdogTicks after the last receive: for example, a last
      // receive at 200 ticks needs the line at 231.
      if (download->WatchdogTicksAtLine() - m_run->WatchdogTicksAtLastReceive() != kWatchdogTicks) {
        Fail("the watchdog fired " +
             std::to_string(download->WatchdogTicksAtLine() - m_run->WatchdogTicksAtLastReceive()) +
             " ticks after the last byte, not " + std::to_string(kWatchdogTicks));
      }
      break;
  }
  if (!done) return;
  // The loss notices are posted before the status text; by now they have been delivered.
  if (lost && (m_row.outcome == Outcome::kLost || m_row.outcome == Outcome::kLostOnPage3)) CheckLoss(*lost);
  // The faulted run's log is taken now, before the run is replaced, so that Report shows it ahead
  // of any next-run log that Finish appends.
  if (!m_failures.empty()) m_log = RunLog("faulted run:");

  m_run->Stop();
  m_stage = Stage::kSettling;
}

void CRowRunner::StepSettling() {
  // A restart the unit was asked for before the run ended is let finish first.
  if (m_server->Restarting()) return;
  // The unit counts as in its boot loader only with no restart pending, since a pending restart
  // would still change its mode.
  m_unitInBootLoader = m_server->WithUnit([](CSimUnit& unit) {
    return unit.Mode() == SimMode::kBootLoader && unit.PendingRestart() == SimRestart::kNone;
  });
  if (m_row.conversation == Conversation::kDownload &&
      (m_row.outcome == Outcome::kWatchdog || m_row.outcome == Outcome::kLostOnPage3) && !m_unitInBootLoader) {
    Fail("a failed download run must leave the unit in its boot loader");
  }
  StartNextRun();
}

void CRowRunner::StartNextRun() {
  m_stage = Stage::kNext;
  // The faulted run is destroyed and the faults cleared before the next run is built, so the
  // second run meets a healthy unit; it gets no hold function and no setup action.
  m_run.reset();
  m_server->WithUnit([](CSimUnit& unit) { unit.SetFaults({}); });
  const std::string port = m_dir + "/unit";
  if (m_row.conversation == Conversation::kDownload) {
    m_run = std::make_unique<CDownloadRun>(m_qt, *m_server, m_row.transport, port, m_image);
  } else {
    m_run = std::make_unique<CSetupRun>(m_qt, *m_server, m_row.transport, port, SetupAction::kNone);
  }
  m_run->Start();
  m_deadline = std::chrono::steady_clock::now() + kNextGuard;
}

void CRowRunner::StepNext() {
  if (std::chrono::steady_clock::now() > m_deadline) {
    Fail("the next run did not find the unit and finish before the guard ran out");
    Finish();
    return;
  }
  // Done when the goal is reached and a restart it asked for has completed.
  if (!m_run->GoalReached() || m_server->Restarting() ||
      m_server->WithUnit([](CSimUnit& unit) { return unit.PendingRestart() != SimRestart::kNone; })) {
    return;
  }
  // The clean run must have connected at least once, at any point in its trace.
  if (!m_run->StatusAfter(kConnectedText, 0)) Fail("the next run never said \"Connected Successfully!!!\"");
  if (Download()) {
    if (m_unitInBootLoader && m_run->StatusAfter("Connected to Corvane unit!!!", 0)) {
      Fail("the next run did not find the unit in its boot loader");
    }
    m_server->WithUnit([this](CSimUnit& unit) {
      // The unit must hold the padded image and the version and date that the download run handed
      // to page 2, and it must be running its application.
      if (unit.Image() != Padded(m_image)) Fail("the unit does not hold the new image");
      if (unit.StoredVersion() != "2.03" || unit.StoredDate() != "2020-01-31") {
        Fail("the unit does not hold the new version and date");
      }
      if (unit.Mode() != SimMode::kApplication) Fail("the unit did not start its application");
    });
  } else if (CSetupRun* setup = Setup()) {
    // The last device name reported to the unit page must equal the name the unit holds.
    const auto names = setup->UnitPage().Of(UM_DEVICE_NAME);
    const std::string expected = m_server->WithUnit([](CSimUnit& unit) { return unit.DeviceName(); });
    if (names.empty() || names.back().text != expected) Fail("the next run did not read the unit's name");
  }
  Finish();
}

void CRowRunner::Finish() {
  // The log is added only on failure and is titled by the stage, so a row can report both its
  // faulted and its next run.
  if (!m_failures.empty() && m_run) {
    const auto log = RunLog(m_stage == Stage::kFaulted ? "faulted run:" : "next run:");
    m_log.insert(m_log.end(), log.begin(), log.end());
  }
  // The run is stopped before the server, because the run's engine still talks to the server's
  // unit.
  if (m_run) m_run->Stop();
  m_run.reset();
  if (m_server) m_server->Stop();
  m_stage = Stage::kDone;
}

std::string CRowRunner::Report() const {
  std::ostringstream out;
  out << m_row.Name() << " [" << PhaseFaultText(m_row.fault) << ", expected " << OutcomeName(m_row.outcome) << "]";
  for (const std::string& f : m_failures) out << "\n    " << f;
  if (!m_failures.empty()) {
    for (const std::string& line : m_log) {
      std::string shown;
      // Carriage returns and newlines are escaped so that each log entry stays on one report line.
      for (char c : line) {
        if (c == '\r') shown += "\\r";
        else if (c == '\n') shown += "\\n";
        else shown += c;
      }
      out << "\n      " << shown;
    }
  }
  return out.str();
}

}  // namespace cv::robust
