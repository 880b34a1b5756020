#include "cli/FlashCommand.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include "cli/HeadlessWindows.h"
#include "cli/Progress.h"
#include "cli/Report.h"
#include "cli/Resolve.h"
#include "cli/RunLog.h"
#include "cli/SetupSession.h"
#include "cli/UnitLinks.h"
#include "files/FirmwareFetch.h"
#include "files/FirmwareFile.h"
#include "msg/qt/QtMessageLoop.h"
#include "power/SleepInhibitor.h"
#include "protocol/StatusTexts.h"
#include "protocol/firmware/FirmwareEngine.h"
#include "protocol/firmware/FirmwareVersion.h"
#include "protocol/firmware/TransferProgress.h"

namespace cv::cli {
namespace {

constexpr int kNoProgressMs = 10000;

// What the three headless pages learn from the engine.
struct PageState {
  std::string deviceName, unitName, bootVersion, appVersion, releaseDate;
  int linkLost = 0;
  int totalBlocks = 0;
  int blocksDone = 0;
  long bytesSent = 0;
  std::string log;
  bool completed = false;
  bool watchdog = false;
};

void Take(PageState& s, const Message& msg) {
  switch (msg.id) {
    case UM_DEVICE_NAME: s.deviceName = ReplyText(msg.wParam); break;
    case UM_UNIT_NAME: s.unitName = ReplyText(msg.wParam); break;
    case UM_BOOTLOADER_VERSION: s.bootVersion = ReplyText(msg.wParam); break;
    case UM_FIRMWARE_VERSION: s.appVersion = ReplyText(msg.wParam); break;
    case UM_RELEASE_DATE: s.releaseDate = ReplyText(msg.wParam); break;
    case UM_LINK_LOST: ++s.linkLost; break;
    case UM_TRANSFER_START: s.totalBlocks = static_cast<int>(msg.wParam); break;
    case UM_TRANSFER_PROGRESS:
      s.blocksDone = static_cast<int>(msg.wParam);
      if (msg.lParam != 0) s.bytesSent = msg.lParam;
      break;
    case UM_LOG_LINE: {
      const std::string line(ReplyText(msg.wParam));
      s.log += line;
      if (line == CFirmwareEngine::kCompletedLine) s.completed = true;
      if (line == CFirmwareEngine::kWatchdogLine) s.watchdog = true;
      break;
    }
    default: break;
  }
}

// Given up (Ctrl-C, SIGTERM): leaves the unit as it was found where the conversation allows,
// and says where it is. The return to the application is bounded by the engine's own timers.
std::string LeaveUnit(CFirmwareEngine& engine, CWaiter& waiter, bool leftInBootLoader) {
  using Leave = CFirmwareEngine::Leave;
  using Outcome = CFirmwareEngine::ReturnOutcome;
  switch (engine.GiveUp()) {
    case Leave::kReturning:
      waiter.SetInterruptible(false);
      waiter.Until([&] { return engine.ReturnState() != Outcome::kPending; }, 20000);
      waiter.SetInterruptible(true);
      return engine.ReturnState() == Outcome::kReturned
                 ? std::string(CFirmwareEngine::kReturnedText)
                 : "the unit did not return to its application: run flash again";
    case Leave::kInBootLoader: return "the unit is in its boot loader: run flash again";
    case Leave::kAsFound: break;
  }
  return leftInBootLoader ? "the unit is in its boot loader: run flash again" : "nothing was written";
}

// The file's version against the unit's: the same version is skipped (reported, exit 0), an older
// one refused (exit 6), each unless asked for; either way nothing more is sent to the unit.
struct VersionVerdict {
  bool skip = false;
  ExitCode code = kExitDone;
};

VersionVerdict JudgeVersion(const CommandLine& cl, const std::string& fileVersion, const UnitInfo& unit,
                            std::ostream& out, std::ostream& err) {
  const auto order = CompareVersions(fileVersion, unit.firmwareVersion);
  if (!order) return {};  // a version that is no dotted number cannot be judged: flash as asked
  if (*order == VersionOrder::kSame && !cl.flags.count("--reinstall")) {
    CReport report;
    report.Add("deviceName", "Device name", unit.deviceName);
    report.Add("previousVersion", "Previous firmware", unit.firmwareVersion);
    report.Add("version", "Firmware", unit.firmwareVersion);
    report.Add("outcome", "Result", JsonText("up to date"), "already up to date");
    report.Print(out, cl.json);
    return {true, kExitDone};
  }
  if (*order == VersionOrder::kOlder && !cl.flags.count("--allow-older")) {
    return {true, Fail(err, kExitOlderRefused,
                       "the file's firmware " + fileVersion + " is older than the unit's " + unit.firmwareVersion +
                           " (use --allow-older to flash it anyway)")};
  }
  return {};
}

// --dry-run: what a flash of this file would do to the identified unit, sending nothing more.
ExitCode ReportWouldFlash(const CommandLine& cl, const std::string& fileVersion, const UnitInfo& unit,
                          std::ostream& out) {
  const auto order = CompareVersions(fileVersion, unit.firmwareVersion);
  const char* outcome = !order                          ? "would update"
                        : *order == VersionOrder::kSame  ? "would reinstall"
                        : *order == VersionOrder::kOlder ? "would install an older version"
                                                         : "would update";
  CReport report;
  report.Add("deviceName", "Device name", unit.deviceName);
  report.Add("previousVersion", "Firmware", unit.firmwareVersion);
  report.Add("version", "File's firmware", fileVersion);
  report.Add("outcome", "Result", JsonText(outcome), outcome);
  report.Print(out, cl.json);
  return kExitDone;
}

// The last line of a completed update: "2048 bytes sent in 0:03, 0.7 KB/s, firmware 2.10 -> 2.13".
std::string SummaryLine(long bytes, double seconds, const std::string& before, const std::string& after) {
  return "cvctl: " + TransferRateText(bytes, bytes, seconds) + ", " +
         RateText(seconds > 0 ? bytes / seconds : 0) + ", firmware " + PrintableText(before.empty() ? "-" : before) +
         " -> " + PrintableText(after) + "\n";
}

// The update; leftInBootLoader is set once the unit has been sent to its boot loader or the
// transfer has begun, so that an interrupted run can say where it left the unit.
ExitCode Flash(const CommandLine& cl, std::ostream& out, std::ostream& err, bool errIsTerminal,
               bool& leftInBootLoader) {
  if (cl.args.size() != 1) return Fail(err, kExitUsage, "flash needs one FILE.znf");
  const FirmwareReadResult file = ReadFirmwareFile(cl.args[0]);
  if (!file.Ok()) return Fail(err, kExitFileError, cl.args[0] + ": " + file.reason);
  if (file.image.Empty()) return Fail(err, kExitFileError, cl.args[0] + ": the file holds no image");
  if (cl.flags.count("--dry-run") && cl.flags.count("--force"))
    return Fail(err, kExitUsage, "--dry-run judges the identified unit; --force skips identifying it");

  // Page 2's copies of the version and date, which the engine reads after the transfer.
  char version[5] = {};
  char releaseDate[11] = {};
  std::strncpy(version, file.header.Version().data(), std::min<std::size_t>(4, file.header.Version().size()));
  std::strncpy(releaseDate, file.header.ReleaseDate().data(),
               std::min<std::size_t>(10, file.header.ReleaseDate().size()));

  // The model is checked before the firmware engine starts: that engine sends a unit running its
  // application to the boot loader at once, and a refused file must leave the unit as it was.
  // The version is judged there too, for the same reason. A unit found in its boot loader runs
  // no application, so whatever version it reports, the update goes ahead.
  if (!cl.flags.count("--force")) {
    std::string error;
    UnitInfo unit;
    bool inBootLoader = false;
    {
      CSetupSession identify(cl, err);
      if (const ExitCode code = identify.Connect(error); code != kExitDone) return Fail(err, code, error);
      unit = identify.Unit();
      inBootLoader = identify.InBootLoader();
    }
    const std::string& deviceName = unit.deviceName;
    if (SelectFirmwareModel(deviceName) != SelectFirmwareModel(file.header.DeviceName())) {
      return Fail(err, kExitModelMismatch,
                  "the file is for " + std::string(file.header.DeviceName()) + " but the unit is " +
                      deviceName + " (use --force to flash it anyway)");
    }
    if (!inBootLoader) {
      if (const VersionVerdict verdict = JudgeVersion(cl, version, unit, out, err); verdict.skip) return verdict.code;
    }
    if (cl.flags.count("--dry-run")) return ReportWouldFlash(cl, version, unit, out);
  }

  CQtMessageLoop loop;
  CWaiter waiter;
  CHeadlessFrame frame(waiter);
  UnitLinks links;
  CFirmwareEngine engine(loop, frame, links.serial, links.tcp, PortsOf(cl));
  PageState state;
  bool everConnected = false;
  int reboots = 0;
  frame.onStatus = [&](const std::string& text) {
    if (text == kStatusConnected) everConnected = true;
    if (text.starts_with(kStatusRebootingPrefix)) {
      ++reboots;
      leftInBootLoader = true;
    }
    RunStatus(cl, err, text);
  };
  if (auto hook = RunTraceHook(cl, err)) engine.SetTraceHook(std::move(hook));
  int loggedPercent = -1;
  const auto handler = [&](const Message& msg) {
    Take(state, msg);
    if (msg.id == UM_TRANSFER_START) leftInBootLoader = true;
    CSupportLog* log = RunLog();
    if (!log) return;
    if (msg.id == UM_LOG_LINE) log->Status(ReplyText(msg.wParam));
    // The transfer's bytes are not traced; its progress, as the page shows it, is.
    if (msg.id == UM_TRANSFER_PROGRESS) {
      const std::string line = ProgressLine(state.blocksDone, state.totalBlocks, state.bytesSent, loggedPercent);
      if (!line.empty()) log->Status(line);
    }
  };
  CHeadlessPage page1(waiter, handler), page2(waiter, handler), page3(waiter, handler);
  std::unique_ptr<CTcpConnectDialog> dialog;
  const int timeoutMs = static_cast<int>(cl.timeoutSeconds * 1000);

  try {
    engine.Start();
    page1.Attach(loop, engine.Window());
    page1.Post(UM_REG_DOWNLOAD_PAGE1, page1.Window());
    const int linkType = LinkTypeOf(cl);
    if (linkType != kLinkUsb) page1.Post(UM_SET_LINK_TYPE, static_cast<WParam>(linkType));
    if (linkType == kLinkTcpIp) {
      const auto address = ResolveIPv4(cl.tcpHost);
      if (!address) return Fail(err, kExitNotFound, "cannot find host '" + cl.tcpHost + "'");
      dialog = std::make_unique<CTcpConnectDialog>(loop, engine.Window(), waiter, *address, cl.tcpPort);
      if (!dialog->ConnectWithin(waiter, timeoutMs)) {
        return Fail(err, kExitNotFound, "cannot connect to " + cl.tcpHost + ":" + std::to_string(cl.tcpPort));
      }
    }

    // Page 1: the unit is found, switched to its boot loader if needed, and identified. The engine
    // gives a unit that jumps to its boot loader 5 s to restart; that wait does not count.
    // A unit that identified itself and then fell silent is reported at once, not rescanned.
    const auto lost = [&] { return everConnected && frame.Status() == kStatusDisconnected; };
    const auto ready = [&] { return frame.NextEnabled() || lost(); };
    bool found = waiter.Until(ready, timeoutMs);
    for (int seen = 0; !found && reboots > seen;) {
      seen = reboots;
      found = waiter.Until(ready, timeoutMs + 6000);
    }
    if (!found || lost()) {
      return everConnected ? Fail(err, kExitLinkLost, "the unit was found but stopped answering")
                           : Fail(err, kExitNotFound, "no unit found (try 'cvctl doctor')");
    }
    // Page 2: hand over the image, its version and its release date. The engine reads the unit's
    // five values again for this page; wait for them so the report can name the old version.
    state.releaseDate.clear();
    frame.SetPage(1);
    page2.Attach(loop, engine.Window());
    page2.Post(UM_REG_DOWNLOAD_PAGE2, page2.Window());
    page2.Post(UM_FIRMWARE_IMAGE, static_cast<WParam>(file.image.Size()),
               reinterpret_cast<LParam>(file.image.Data()));
    page2.Post(UM_SET_VERSION_TEXT, PassBuffer(version));
    page2.Post(UM_SET_DATE_TEXT, PassBuffer(releaseDate));
    if (!waiter.Until([&] { return frame.NextEnabled() && !state.releaseDate.empty(); }, timeoutMs)) {
      return Fail(err, kExitLinkLost, "the unit stopped answering before the download");
    }
    const std::string previous = state.appVersion;
    RunUnit(state.deviceName, state.unitName, state.bootVersion, state.appVersion, state.releaseDate);

    // Page 3: the download run. The computer is kept from suspending until the run has ended, however
    // it ends (the lock goes with this scope); without logind the transfer runs all the same.
    // Asked for without waiting, so a hung logind never holds up the download command.
    CSleepInhibitor sleepLock;
    sleepLock.Request(QStringLiteral("cvctl"), QStringLiteral("Firmware update in progress"), [&](bool held) {
      if (!held && cl.trace) err << "sleep lock: " << sleepLock.LastError().toStdString() << "\n";
    });
    frame.SetPage(2);
    page3.Attach(loop, engine.Window());
    page3.Post(UM_REG_DOWNLOAD_PAGE3, page3.Window());
    const auto started = std::chrono::steady_clock::now();
    int lastPercent = -1;
    int shownBlocks = -1;
    const long totalBytes = file.image.Size();
    const int lostBefore = state.linkLost;
    for (;;) {
      // Wake for each progress message; the watchdog bounds any silence to about 3 s. Every
      // block reports, so the condition is asked seldom otherwise: during a transfer each wake-up
      // is paid beside the unit's. A unit that keeps talking but never echoes a block right is
      // not silent, so the watchdog never fires for it: the run gives up when no block has
      // completed for kNoProgressMs (a block takes about half a second even at 9600 baud).
      const bool moved = waiter.Until([&] {
        return state.blocksDone != shownBlocks || state.completed || state.watchdog ||
               state.linkLost != lostBefore || frame.FinishEnabled();
      }, kNoProgressMs, 100);
      if (!moved) {
        if (errIsTerminal) err << "\n";
        return Fail(err, kExitLinkLost, "the transfer made no progress for 10 seconds");
      }
      if (state.blocksDone != shownBlocks) {
        shownBlocks = state.blocksDone;
        const bool last = state.totalBlocks > 0 && state.blocksDone >= state.totalBlocks;
        const long done = last ? totalBytes : std::min(totalBytes, state.bytesSent);
        if (errIsTerminal) {
          const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
          const int percent = state.totalBlocks ? state.blocksDone * 100 / state.totalBlocks : 0;
          err << "\r" << ProgressBar(percent, done, totalBytes, seconds > 0.2 ? done / seconds : 0) << std::flush;
        } else {
          std::string line = ProgressLine(state.blocksDone, state.totalBlocks, state.bytesSent, lastPercent);
          if (line.size() >= 2) line.erase(line.size() - 2, 1);  // the log's CR LF becomes LF
          err << line << std::flush;
        }
      }
      if (state.completed || state.watchdog || state.linkLost != lostBefore) break;
      if (frame.FinishEnabled()) break;
    }
    if (errIsTerminal) err << "\n";
    // Finish is enabled in the same step that posts the completion line: let the line arrive.
    if (frame.FinishEnabled()) waiter.Until([&] { return state.completed || state.watchdog; }, 2000);
    if (state.watchdog) {
      return Fail(err, kExitLinkLost, "the unit stopped answering during the transfer; it stays in its "
                                      "boot loader, run flash again");
    }
    if (!state.completed) return Fail(err, kExitLinkLost, "the unit was lost while finishing the update");

    CReport report;
    report.Add("deviceName", "Device name", state.deviceName);
    report.Add("previousVersion", "Previous firmware", previous);
    report.Add("version", "New firmware", version);
    report.Add("releaseDate", "Release date", releaseDate);
    report.Add("bytes", "Image bytes", QJsonValue(static_cast<double>(totalBytes)), std::to_string(totalBytes));
    report.Add("result", "Result", "Firmware Download Completed!!!");
    report.Add("outcome", "Outcome", "updated");
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    report.Add("seconds", "Elapsed seconds", QJsonValue(std::round(seconds * 10) / 10), MinutesSeconds(std::lround(seconds)));
    report.Print(out, cl.json);
    err << SummaryLine(totalBytes, seconds, previous, version) << std::flush;
    return kExitDone;
  } catch (const CInterrupted& interrupted) {
    throw CInterrupted(interrupted.Signal(), LeaveUnit(engine, waiter, leftInBootLoader));
  }
}

}  // namespace

ExitCode RunFlash(const CommandLine& cl, std::ostream& out, std::ostream& err, bool errIsTerminal) {
  bool leftInBootLoader = false;
  try {
    return Flash(cl, out, err, errIsTerminal, leftInBootLoader);
  } catch (const CInterrupted& interrupted) {
    if (!interrupted.Where().empty()) throw;
    throw CInterrupted(interrupted.Signal(), leftInBootLoader
                                                 ? "the unit is in its boot loader: run flash again"
                                                 : "nothing was written");
  }
}

}  // namespace cv::cli
