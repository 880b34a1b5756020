#pragma once
// One run of either wizard's engine against a simulated unit, with real links on the Qt loop:
// recording pages that announce themselves and ask what the user would, a frame that records
// the status line with the engine's tick counts, and the TCP/IP dialog's part (connecting again
// after a loss, as the user would).
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "CountingLoop.h"
#include "FaultMatrix.h"
#include "link/SerialLink.h"
#include "link/TcpLink.h"
#include "protocol/Catalogue.h"
#include "protocol/WizardFrame.h"
#include "protocol/firmware/FirmwareEngine.h"
#include "protocol/setup/SetupEngine.h"
#include "sim/SimServer.h"
#include "support/Recorders.h"

namespace cv::robust {

using test::CRecordingWindow;

// Ticks of timers 1 to 4 of the engine's window at some moment.
struct TickStamp {
  std::uint64_t ticks[5] = {};
};

// Status texts, button changes and the engine's trace share one running number, so that the
// order of any two of them is known.
struct StatusEvent {
  std::string text;
  TickStamp at;
  std::uint64_t seq = 0;
};

struct ButtonEvent {
  bool enabled = false;
  std::uint64_t seq = 0;
};

struct TraceEvent {
  bool sent = false;  // else a reply frame received
  std::string text;
  unsigned timer = 0;  // the timer whose tick sent it (0: not in a tick)
  TickStamp at;
  std::uint64_t seq = 0;
};

class CEventFrame final : public IWizardFrame {
 public:
  CEventFrame(std::function<TickStamp()> stamp, std::uint64_t& seq) : m_stamp(std::move(stamp)), m_seq(seq) {}
  void SetStatusText(const std::string& text) override { statuses.push_back({text, m_stamp(), ++m_seq}); }
  void EnableNext(bool enable) override { next.push_back({enable, ++m_seq}); }
  void EnableBack(bool enable) override { back.push_back({enable, ++m_seq}); }
  void EnableFinish(bool enable) override { finish.push_back({enable, ++m_seq}); }
  int CurrentPageIndex() const override { return pageIndex; }

  bool NextEnabled() const { return !next.empty() && next.back().enabled; }
  std::string Status() const { return statuses.empty() ? std::string() : statuses.back().text; }

  int pageIndex = 0;
  std::vector<StatusEvent> statuses;
  std::vector<ButtonEvent> next, back, finish;

 private:
  std::function<TickStamp()> m_stamp;
  std::uint64_t& m_seq;
};

// What both runs share: links, loop, frame, the engine's trace and the dialog's reconnecting.
class CWizardRun {
 public:
  // tcp: the TCP/IP link to use in place of the run's own (a test's wrapper around one).
  CWizardRun(IMessageLoop& qt, CSimServer& server, Transport transport, std::string serialPath,
             ITcpLink* tcp = nullptr);
  virtual ~CWizardRun() = default;
  CWizardRun(const CWizardRun&) = delete;
  CWizardRun& operator=(const CWizardRun&) = delete;

  virtual void Start() = 0;
  // The pages' and the user's part; called often from the Qt loop.
  virtual void Step() = 0;
  virtual void Stop() = 0;
  // The run has reached what it set out to do (an update completed, a request answered).
  virtual bool GoalReached() const = 0;
  virtual WindowId EngineWindow() const = 0;
  virtual int EngineState() const = 0;

  const CEventFrame& Frame() const { return m_frame; }
  const std::vector<TraceEvent>& Trace() const { return m_trace; }
  CCountingLoop& Loop() { return m_loop; }
  TickStamp Stamp() const;
  // The first status equal to text that came after the event numbered seq; null when none.
  const StatusEvent* StatusAfter(const std::string& text, std::uint64_t seq) const;
  const StatusEvent* StatusStartingWithAfter(const std::string& prefix, std::uint64_t seq) const;
  // Timer-4 ticks when the unit's bytes last arrived.
  std::uint64_t WatchdogTicksAtLastReceive() const { return m_watchdogAtReceive; }
  // The user may no longer open the TCP/IP dialog (the download run's progress page is shown).
  void StopReconnecting() { m_reconnect = false; }

 protected:
  void OnTrace(TraceDirection direction, std::string_view text);
  // The TCP/IP dialog: connects again when the engine has lost the unit or asks for it.
  void Reconnect(const CRecordingWindow& dialog);
  void ConnectNow();

  std::uint64_t m_seq = 0;
  CCountingLoop m_loop;
  CEventFrame m_frame;
  CSerialLink m_serial;
  CTcpLink m_ownTcp;
  ITcpLink& m_tcp;
  CSimServer& m_server;
  Transport m_transport;
  std::string m_serialPath;
  std::vector<TraceEvent> m_trace;
  std::uint64_t m_watchdogAtReceive = 0;
  bool m_reconnect = true;
  bool m_connectPending = false;
  std::size_t m_outcomesSeen = 0;
  std::chrono::steady_clock::time_point m_retryAt{};
};

class CDownloadRun final : public CWizardRun {
 public:
  // holdOnPage1: stays on page 1 while it returns true.
  CDownloadRun(IMessageLoop& qt, CSimServer& server, Transport transport, std::string serialPath,
               const std::vector<std::uint8_t>& image, std::function<bool()> holdOnPage1 = {},
               ITcpLink* tcp = nullptr);
  ~CDownloadRun() override { Stop(); }

  void Start() override;
  void Step() override;
  void Stop() override;
  bool GoalReached() const override { return LogHas(CFirmwareEngine::kCompletedLine); }
  WindowId EngineWindow() const override { return m_engine ? m_engine->Window() : 0; }
  int EngineState() const override { return m_engine ? m_engine->ConversationState() : 0; }

  bool LogHas(std::string_view line) const;
  bool OnPage3() const { return m_pagePhase == 2; }
  const CRecordingWindow& Page1() const { return m_page1; }
  const CRecordingWindow& Page2() const { return m_page2; }
  const CRecordingWindow& Page3() const { return m_page3; }
  // Page 2 had announced itself before the event numbered seq.
  bool Page2RegisteredBefore(std::uint64_t seq) const { return m_p2 != 0 && m_p2Seq < seq; }
  // Timer-4 ticks when the watchdog's line was posted; 0 before.
  std::uint64_t WatchdogTicksAtLine() const { return m_watchdogAtLine; }

 private:
  std::unique_ptr<CFirmwareEngine> m_engine;
  const std::vector<std::uint8_t>& m_image;
  std::function<bool()> m_holdOnPage1;
  CRecordingWindow m_page1, m_page2, m_page3, m_dialog;
  WindowId m_p1 = 0, m_p2 = 0, m_p3 = 0, m_dlg = 0;
  std::uint64_t m_p2Seq = 0;
  int m_pagePhase = 0;
  std::uint64_t m_watchdogAtLine = 0;
  char m_version[5] = "2.03";
  char m_date[11] = "2020-01-31";
};

class CSetupRun final : public CWizardRun {
 public:
  CSetupRun(IMessageLoop& qt, CSimServer& server, Transport transport, std::string serialPath,
            SetupAction action);
  ~CSetupRun() override { Stop(); }

  void Start() override;
  void Step() override;
  void Stop() override;
  bool GoalReached() const override;
  WindowId EngineWindow() const override { return m_engine ? m_engine->Window() : 0; }
  int EngineState() const override { return m_engine ? m_engine->State() : 0; }

  bool ActionPosted() const { return m_actionPosted; }
  // Every notification the pages received with this id.
  std::size_t Count(unsigned id) const;
  bool TextShown(unsigned id, const std::string& text) const;
  const CRecordingWindow& UnitPage() const { return m_unitPage; }
  const CRecordingWindow& TabHost() const { return m_tabHost; }
  // Progress of a poll: status answers of the sensor tab, or rounds of the status tab.
  std::size_t PollProgress() const;

 private:
  void PostAction();
  std::vector<const CRecordingWindow*> Pages() const;

  std::unique_ptr<CSetupEngine> m_engine;
  SetupAction m_action;
  bool m_actionPosted = false;
  CRecordingWindow m_unitPage, m_tabHost, m_dialog, m_tcpTab, m_rs232Tab, m_irTab, m_rsoTab,
      m_triggerTab, m_sensorTab, m_statusTab;
  std::vector<WindowId> m_windows;
  WindowId m_dlg = 0;

  // The pages' buffers, alive as long as the run.
  char m_unitName[17] = "ROBUST";
  char m_clock[50] = "SETDATE[7.03-09-25]\r\nSETTIME[14:05:00]\r\n";
  std::uint8_t m_props[5] = {3, 1, 2, 0, 1};
  std::int32_t m_levels[8] = {33, 40, 50, 60, 75, 90, 100, 120};
  SensorChannelSettings m_sensor{1, 12, 7, 30};
  NetworkSettings m_network{};
};

}  // namespace cv::robust
