#pragma once
// The firmware update engine behind the download wizard: finds the unit on a serial port or over
// TCP/IP, switches it into its boot loader, reads its identity for the pages, streams the new
// image and writes the new version and release date. It is a window of the message loop, moved
// on by its timers and by the links' receive notifications; the pages talk to it only by posted
// messages, which it sees in pre-translation because it owns their windows.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "link/Links.h"
#include "link/PortTable.h"
#include "msg/Message.h"
#include "protocol/CommandTable.h"
#include "protocol/EngineTrace.h"
#include "protocol/NoAnswerClock.h"
#include "protocol/Framing.h"
#include "protocol/ReplyTexts.h"
#include "protocol/WizardFrame.h"
#include "protocol/firmware/BlockTransfer.h"

namespace cv {

class CFirmwareEngine final : public CWindow, private IBlockTransferHost {
 public:
  // Timers of the engine's window.
  static constexpr unsigned kConversationTimer = 1;
  static constexpr unsigned kDownloadTimer = 2;
  static constexpr unsigned kFinishTimer = 3;
  static constexpr unsigned kWatchdogTimer = 4;
  static constexpr unsigned kReconnectTimer = 10;
  // Returning a unit to its application when the user gives up before the download.
  static constexpr unsigned kReturnTimer = 5;

  // Conversation states of timer 1.
  enum State : int {
    kScan = 1,
    kTcpRestartPause = 2,
    kIdentify = 3,
    kReadDeviceName = 4,
    kWaitDeviceName = 5,
    kWaitUnitName = 6,
    kWaitBootVersion = 7,
    kWaitAppVersion = 8,
    kWaitReleaseDate = 10,
    kKeepAlive = 97,
    kApplicationFound = 98,
    kWaitJump = 99,
    kTcpSequenceOpen = 100,
  };

  // Ticks without the awaited reply before the unit counts as lost.
  static constexpr int kReplyTimeoutTicks = 20;
  // Tenths of a second without a received byte before the watchdog ends a download run.
  static constexpr int kWatchdogReload = 30;

  static constexpr std::string_view kCompletedLine = "Firmware Download Completed!!!\r\n";
  static constexpr std::string_view kWatchdogLine =
      "\r\nDisconnected!!!\r\nRestart Firmware Download Wizard\r\n";
  // Logged when page 3 appears but no image has been handed over.
  static constexpr std::string_view kNoImageLine = "\r\nNo firmware image loaded!!!\r\n";

  // Status texts of the return to the application.
  static constexpr std::string_view kReturningText = "Returning the unit to its application...";
  static constexpr std::string_view kReturnedText = "The unit was returned to its application";
  static constexpr std::string_view kNotReturnedText =
      "The unit did not return to its application: run the update again";
  static constexpr std::string_view kStaysInBootLoaderText =
      "The unit stays in its boot loader: run the update again";

  // What giving up the wizard does to the unit.
  enum class Leave {
    kAsFound,           // not switched by this run, already back, or updated: nothing to do
    kReturning,         // the unit is being sent back; ReturnState() tells when that has ended
    kInBootLoader,      // the download was asked for: the unit stays in its boot loader
  };
  enum class ReturnOutcome { kNone, kPending, kReturned, kFailed };

  // Sees every command sent and every completed reply frame (not the transfer's bytes).
  using TraceHook = EngineTraceHook;

  CFirmwareEngine(IMessageLoop& loop, IWizardFrame& frame, ISerialLink& serial, ITcpLink& tcp,
                  PortTable ports = DefaultPortTable());
  ~CFirmwareEngine() override;
  CFirmwareEngine(const CFirmwareEngine&) = delete;
  CFirmwareEngine& operator=(const CFirmwareEngine&) = delete;

  // Adds the engine's window, makes it the owner of both links, sets every member to its start
  // value and starts timer 1 at 50 ms. The serial scan begins at once.
  void Start();
  // Closes both links, stops the timers and removes the window. Safe to call twice.
  void Stop();
  WindowId Window() const { return m_window; }

  void SetTraceHook(TraceHook hook) { m_trace = std::move(hook); }

  bool PreTranslateMessage(const Message& msg) override;
  void OnMessage(const Message& msg) override;

  // The user gives up before the end. A unit this run sent to its boot loader is sent back to its
  // application, as long as the download has not been asked for: the conversation then only
  // finds the unit again (never sending it to the boot loader anew), sends "(JumpAP)" and waits
  // for its acknowledgement, all bounded by the engine's own timers, and ends with a status
  // text. After "(DownFW)" nothing is sent; the front end ends the engine.
  Leave GiveUp();
  ReturnOutcome ReturnState() const { return m_return; }
  // This run told the unit to jump to its boot loader.
  bool SwitchedUnit() const { return m_switchedUnit; }
  // "(DownFW)" has been sent: the boot loader may have begun to take the new image.
  bool DownloadRequested() const { return m_downloadRequested; }

  // Read-only views for front ends and tests.
  int ConversationState() const { return m_state; }
  int ActiveLinkType() const { return m_linkType; }
  bool Connected() const { return m_connected; }
  bool Completed() const { return m_completed; }
  bool ImageLoaded() const { return m_imageLoaded; }
  int BlockCount() const { return m_blockCount; }
  int Watchdog() const { return m_watchdog; }
  int ReceiveMode() const { return m_receiveMode; }
  const CBlockTransfer& Transfer() const { return m_transfer; }
  // Where the unit last identified itself ("on /dev/ttyACM0", "at 192.168.0.239:23").
  const std::string& PlaceText() const { return m_placeText; }
  // The version the finished run wrote into the unit; empty before.
  const std::string& WrittenVersion() const { return m_writtenVersion; }

 private:
  enum Page { kPage1, kPage2, kPage3, kTcpDialog, kPageSlots };

  // Expected-reply kinds: what a completed reply frame means.
  enum Expect : int {
    kExpectIdentity = 0,
    kExpectDeviceName = 1,
    kExpectUnitName = 2,
    kExpectBootVersion = 3,
    kExpectAppVersion = 4,
    kExpectReleaseDate = 5,
    kExpectDownload = 7,
    kExpectJumpApp = 8,
    kExpectSaveVersion = 9,
    kExpectSaveDate = 10,
    kExpectJumpBoot = 11,
  };

  void ResetMembers();

  // Timers.
  void OnConversationTick();
  void OnDownloadTick();
  void OnFinishTick();
  void OnWatchdogTick();
  void OnReconnectTick();
  void OnReturnTick();
  void SendJumpToApplication();
  void EndReturn(ReturnOutcome outcome);
  void ScanStep();
  void IdentifyStep();
  // The wait of every waiting step: counts the tick, reports the time-out after 20 ticks, or
  // takes the reply (counter and flag back to 0).
  enum class Wait { kReplied, kWaiting, kTimedOut };
  Wait AwaitReply();
  void ReadStep(const char* command, int expect, int nextState);
  void KeepAliveStep();
  void JumpWaitStep();

  // Received bytes.
  void OnSerialReceived();
  void OnTcpReceived();
  void RouteByte(std::uint8_t byte);
  void RouteBytes(const std::uint8_t* data, std::size_t length);
  void OnReply(std::string_view content);
  void ForwardText(std::string_view content, unsigned messageId,
                   std::initializer_list<Page> pages);

  // Page traffic.
  void OnLinkTypeChosen(WParam linkType);
  void OnImage(WParam size, LParam bytes);
  void OnTcpAddress(WParam port, LParam text);
  void OnTcpConnectResult(WParam result);
  void OnTcpReconnect();
  void StartDownloadRun();

  // Link handling.
  void Send(std::string_view text);
  void SendProbe();
  void CloseLink();
  void LoseLink();
  void EnableNextIfReady();
  void PostToPage(Page page, unsigned id, WParam wParam = 0, LParam lParam = 0);
  void ShowConnectingText(int index);
  void SetTimer(unsigned timer, unsigned periodMs);
  void KillTimer(unsigned timer);
  bool Serial() const { return m_linkType != kLinkTcpIp; }

  // IBlockTransferHost
  void TransferWrite(const std::uint8_t* data, std::size_t length) override;
  void TransferBlockAccepted(int blocksDone, int byteOffset) override;
  void TransferFinished() override;

  IMessageLoop& m_loop;
  IWizardFrame& m_frame;
  ISerialLink& m_serial;
  ITcpLink& m_tcp;
  PortTable m_ports;
  TraceHook m_trace;
  WindowId m_window = 0;

  CReplyCollector m_collector;
  CBlockTransfer m_transfer{*this};

  int m_linkType = 0;
  int m_state = kScan;
  int m_portIndex = 0;
  int m_waitCounter = 0;
  bool m_replyFlag = false;
  bool m_identityFlag = false;
  bool m_connected = false;
  bool m_serialOpen = false;
  bool m_tcpOpen = false;
  bool m_completed = false;
  bool m_restorePeriod = false;
  bool m_tcpFresh = false;
  int m_expected = kExpectIdentity;
  int m_receiveMode = 1;
  int m_downloadStep = 1;
  int m_finishStep = 1;
  int m_watchdog = kWatchdogReload;
  int m_keepAlive = 0;
  int m_animTick = 0;
  int m_animIndex = 0;
  int m_reconnectIndex = 0;
  bool m_runStarted = false;
  bool m_switchedUnit = false;
  bool m_downloadRequested = false;
  ReturnOutcome m_return = ReturnOutcome::kNone;
  bool m_jumpSent = false;
  bool m_updateDone = false;
  int m_returnTicks = 0;
  std::string m_tcpAddress;
  int m_tcpPort = 0;
  unsigned m_tickMs = 0;
  CNoAnswerClock m_noAnswer;
  std::string m_placeText;
  std::string m_writtenVersion;

  WindowId m_pages[kPageSlots] = {};

  const std::uint8_t* m_image = nullptr;
  int m_imageSize = 0;
  bool m_imageLoaded = false;
  int m_blockCount = 0;
  const char* m_versionText = nullptr;
  const char* m_dateText = nullptr;

  // Each reply frame in a slot of its own, so a page reading its text later in the queue never
  // sees a reply that was collected after it, even one of the same kind.
  CReplyTexts m_replyTexts;
};

}  // namespace cv
