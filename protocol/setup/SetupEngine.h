#pragma once
// The setup conversation with one unit, free of any widget toolkit: it finds the unit (serial
// scan or a TCP/IP connection), identifies it, reads its information for the unit page, keeps the
// link alive and runs the read and write sequences the settings tabs ask for. One step per tick
// of timer 1; one command in flight; 20 ticks without the reply mean the unit is gone.
//
// Pages add their windows with owner = Window() and post registrations and requests to their own
// window or to Window(); the engine acts on them while they pass (PreTranslateMessage) and lets
// them go on to their target.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "link/Links.h"
#include "link/PortTable.h"
#include "msg/Message.h"
#include "protocol/Catalogue.h"
#include "protocol/CommandTable.h"
#include "protocol/EngineTrace.h"
#include "protocol/NoAnswerClock.h"
#include "protocol/Framing.h"
#include "protocol/ReplyCatalogue.h"
#include "protocol/ReplyTexts.h"
#include "protocol/WizardFrame.h"

namespace cv {

class CSetupEngine final : public CWindow {
 public:
  // Sees every command as written and every completed reply's content.
  using TraceHook = EngineTraceHook;

  static constexpr unsigned kTimerId = 1;
  static constexpr unsigned kPeriodMs = 20;
  static constexpr unsigned kTcpPeriodMs = 50;
  static constexpr unsigned kRestartPeriodMs = 2000;
  static constexpr int kTimeoutTicks = 20;
  static constexpr std::uint32_t kUsbBaud = 115200;
  static constexpr std::uint32_t kRs232Baud = 57600;
  static constexpr std::uint16_t kPortId = 8;

  // Conversation states that callers may want to name; the others are internal.
  static constexpr int kStateScan = 1;
  static constexpr int kStateIdentify = 3;
  static constexpr int kStateIdle = 97;
  static constexpr int kStateSensorPoll = 91;
  static constexpr int kStateSequenceOpen = 100;

  CSetupEngine(IMessageLoop& loop, IWizardFrame& frame, ISerialLink& serial, ITcpLink& tcp,
               PortTable ports = DefaultPortTable());
  ~CSetupEngine() override;
  CSetupEngine(const CSetupEngine&) = delete;
  CSetupEngine& operator=(const CSetupEngine&) = delete;

  // Adds the engine's window, takes the links' messages, sets every member to its start value
  // and starts timer 1 at 20 ms.
  void Start();
  // Closes both links and removes the window; safe to call twice.
  void Stop();
  WindowId Window() const { return m_window; }

  void SetTraceHook(TraceHook hook) { m_trace = std::move(hook); }

  int State() const { return m_state; }
  int LinkType() const { return m_linkType; }
  // The first 40 characters of the last device-name reply.
  std::string_view DeviceName() const { return m_deviceName; }
  // The last identity answer came from the boot loader: the unit runs no application.
  bool InBootLoader() const { return m_inBootLoader; }

  bool PreTranslateMessage(const Message& msg) override;
  void OnMessage(const Message& msg) override;

 private:
  // --- SetupEngine.cpp: links, replies, notifications ---
  void OnTimer();
  void OnTcpConnectResult(WParam result);
  void FeedByte(std::uint8_t byte);
  void OnReply();
  void Notify(PageSlot page, unsigned id, WParam wParam = 0, LParam lParam = 0);
  bool Registered(PageSlot page) const { return m_pages[static_cast<int>(page)] != 0; }
  void RestartTimer(unsigned periodMs);

  // --- SetupRequests.cpp: registrations and requests from the pages ---
  bool OnRegistration(const Message& msg);
  bool OnRequest(const Message& msg);
  void OnTabSelected(WParam index);

  // --- SetupConnection.cpp: scan, identify, unit information, keep-alive, disconnection ---
  bool StepConnection();
  void StepScan();
  void StepIdentify();
  void StepSequenceOpen();
  void StepIdle();
  void CloseLinks();
  void Disconnect();
  void EnableNextOnFirstPage();
  void TellUnitAnswered();

  // --- SetupSequences.cpp: the settings tabs ---
  bool StepNetwork();
  bool StepRs232();
  bool StepOutputs();
  bool StepSensor();
  bool StepStatus();
  void Restart();

  // Step kinds. Send: a fresh wait for the reply of `code`, then the command. Transmit: only
  // the expected reply and the write (the probes of the identify and idle states, the polls).
  void Send(CommandCode code, std::string_view text, int next);
  void Transmit(CommandCode code, std::string_view text);
  void SendPlain(CommandCode code, int next) { Send(code, PlainCommand(code), next); }
  void SendChannelRead(CommandCode code, int next);
  void SendChannelWrite3(CommandCode code, std::int32_t value, int next);
  void SendChannelWrite2(CommandCode code, std::int32_t value, int next);
  void SendProbe(int next);
  void SendClockQuery(int next);
  // Wait kind: true when the reply has come and the next command may go; counts the tick
  // otherwise, and runs the disconnection once the wait has lasted 20 ticks.
  bool Replied();
  // Final wait: on the reply, the identity probe and the idle state.
  void FinalWait();
  // The channel number on the wire for the current channel index.
  std::int64_t ChannelNumber() const { return static_cast<std::int64_t>(m_channelIndex) + 1; }

  IMessageLoop& m_loop;
  IWizardFrame& m_frame;
  ISerialLink& m_serial;
  ITcpLink& m_tcp;
  PortTable m_ports;
  TraceHook m_trace;
  WindowId m_window = 0;

  // Conversation.
  int m_state = kStateScan;
  int m_linkType = kLinkUsb;
  std::size_t m_portIndex = 0;
  int m_waitCounter = 0;
  bool m_replyFlag = false;
  bool m_identityFlag = false;
  bool m_inBootLoader = false;
  CommandCode m_expected = kOpenUB;
  bool m_serialOpen = false;
  bool m_tcpOpen = false;
  bool m_unitAnsweredNotice = true;
  bool m_tcpFresh = false;
  int m_keepAliveCounter = 0;
  int m_channelIndex = 0;
  int m_animationTick = 0;
  int m_animationIndex = 0;
  unsigned m_tickMs = 0;
  CNoAnswerClock m_noAnswer;
  std::string m_placeText;

  std::array<WindowId, kPageSlotCount> m_pages{};

  // Request data: pointers into the pages' own buffers, read when each command is built.
  const char* m_unitName = nullptr;
  const char* m_clockText = nullptr;
  const NetworkSettings* m_network = nullptr;
  std::uint8_t m_rcValue = 0;
  std::uint8_t m_icValue = 0;
  const std::uint8_t* m_rs232Props = nullptr;
  const std::int32_t* m_levels = nullptr;
  const SensorChannelSettings* m_sensorRecord = nullptr;
  const SensorChannelSettings* m_sensorAll = nullptr;
  std::int32_t m_sensorLevel = 0;

  char m_deviceName[kDeviceNameKept + 1] = {};
  // Every completed reply in a slot of its own, so that each notification carries the text of
  // its own frame even when the next frame was collected before the page handled it.
  CReplyTexts m_replyTexts;
  CReplyCollector m_collector;
  CommandBuffer m_command;
  ValueBuffer m_value;
};

}  // namespace cv
