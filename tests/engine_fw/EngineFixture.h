#pragma once
// A firmware engine on the virtual clock with scripted links, a scripted unit, a recording frame
// and recording pages that announce themselves the way the wizard's pages do.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "engine_fw/ScriptedUnit.h"
#include "msg/Messages.h"
#include "msg/VirtualLoop.h"
#include "protocol/firmware/FirmwareEngine.h"
#include "support/FakeLinks.h"
#include "support/Recorders.h"

namespace cv::test {

class FirmwareEngineTest : public ::testing::Test {
 protected:
  static inline const PortTable kPorts = {"/dev/ttyT0", "/dev/ttyT1", "/dev/ttyT2"};

  void SetUp() override {
    serial.onWrite = [this](const std::string& s) { Heard(s); };
    tcp.onSend = [this](const std::string& s) { Heard(s); };
    unit.send = [this](const std::string& s) {
      if (replyDelayMs == 0) {
        Deliver(s);
      } else {
        loop.CallAfter(replyDelayMs, [this, s] { Deliver(s); });
      }
    };
    engine.SetTraceHook([this](TraceDirection kind, std::string_view text) {
      if (kind == TraceDirection::kSent) traceSent.emplace_back(text);
    });
    engine.Start();
  }

  void Heard(const std::string& bytes) {
    heard.push_back({loop.Now(), bytes});
    unit.OnWrite(bytes);
  }

  // The virtual times at which the unit heard `bytes`, from the index `from` of `heard` on.
  std::vector<std::uint64_t> TimesOf(const std::string& bytes, std::size_t from = 0) const {
    std::vector<std::uint64_t> out;
    for (std::size_t i = from; i < heard.size(); ++i)
      if (heard[i].bytes == bytes) out.push_back(heard[i].atMs);
    return out;
  }

  void Deliver(const std::string& bytes) {
    lastDeliveryMs = loop.Now();
    if (engine.ActiveLinkType() == kLinkTcpIp) {
      tcp.Deliver(bytes);
    } else {
      serial.Deliver(bytes);
    }
  }

  // A page window owned by the engine; it announces itself on its own window.
  WindowId AddPage(CRecordingWindow& page, unsigned registration) {
    const WindowId id = loop.AddWindow(page, engine.Window());
    loop.Post(id, registration, id);
    loop.RunPending();
    return id;
  }

  // Advances the virtual clock in 10 ms steps until pred holds; false if it never does.
  bool AdvanceUntil(const std::function<bool()>& pred, std::uint64_t limitMs = 60000) {
    for (std::uint64_t t = 0; t <= limitMs; t += 10) {
      if (pred()) return true;
      loop.Advance(10);
    }
    return pred();
  }

  bool ReachKeepAlive() {
    return AdvanceUntil([this] { return engine.ConversationState() == CFirmwareEngine::kKeepAlive; });
  }

  // Page 2 hands over a file's image and its version and release date.
  void LoadImage(std::vector<std::uint8_t> bytes, const char* ver, const char* date) {
    image = std::move(bytes);
    std::snprintf(version, sizeof version, "%s", ver);
    std::snprintf(releaseDate, sizeof releaseDate, "%s", date);
    loop.Post(page2Id, UM_FIRMWARE_IMAGE, image.size(), reinterpret_cast<LParam>(image.data()));
    loop.Post(page2Id, UM_SET_VERSION_TEXT, PassBuffer(version));
    loop.Post(page2Id, UM_SET_DATE_TEXT, PassBuffer(releaseDate));
    loop.RunPending();
  }

  // USB unit on the second port, found, read twice (page 1, then page 2), image loaded.
  void ConnectWithImage(std::vector<std::uint8_t> bytes, const char* ver = "2.03",
                        const char* date = "2020-01-31") {
    serial.presentPorts.insert(kPorts[1]);
    page1Id = AddPage(page1, UM_REG_DOWNLOAD_PAGE1);
    ASSERT_TRUE(ReachKeepAlive());
    frame.pageIndex = 1;
    page2Id = AddPage(page2, UM_REG_DOWNLOAD_PAGE2);
    ASSERT_TRUE(ReachKeepAlive());
    LoadImage(std::move(bytes), ver, date);
  }

  // TCP/IP: page 1 chooses TCP/IP, the dialog gets the engine's link and connects it.
  void ConnectTcp() {
    page1Id = AddPage(page1, UM_REG_DOWNLOAD_PAGE1);
    loop.Post(page1Id, UM_SET_LINK_TYPE, kLinkTcpIp);
    dialogId = AddPage(dialog, UM_REG_TCP_DIALOG);
    static const char kAddress[] = "192.168.1.100";
    loop.Post(dialogId, UM_TCP_ADDRESS, 5000, reinterpret_cast<LParam>(kAddress));
    loop.RunPending();
    tcp.Connect(kAddress, 5000);
    tcp.FinishConnect(true);
    loop.RunPending();
  }

  void StartRun() {
    frame.pageIndex = 2;
    page3Id = AddPage(page3, UM_REG_DOWNLOAD_PAGE3);
  }

  std::vector<std::string> LogLines() const {
    std::vector<std::string> out;
    for (const auto& e : page3.Of(UM_LOG_LINE)) out.push_back(e.text);
    return out;
  }

  static std::vector<std::uint8_t> Pattern(std::size_t size) {
    std::vector<std::uint8_t> out(size);
    for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>(i * 7 + 3);
    return out;
  }
  static std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> bytes) {
    bytes.resize((bytes.size() + 255) / 256 * 256, 0);
    return bytes;
  }

  bool Timer(unsigned id) const { return loop.TimerRunning(engine.Window(), id); }
  unsigned Period(unsigned id) const { return loop.TimerPeriod(engine.Window(), id); }

  CVirtualLoop loop;
  CRecordingFrame frame;
  CFakeSerialLink serial;
  CFakeTcpLink tcp;
  CScriptedUnit unit;
  CFirmwareEngine engine{loop, frame, serial, tcp, kPorts};
  CRecordingWindow page1, page2, page3, dialog;
  WindowId page1Id = 0, page2Id = 0, page3Id = 0, dialogId = 0;

  std::vector<std::uint8_t> image;
  char version[5] = {};
  char releaseDate[11] = {};
  // A unit answers some time after the command, never inside the write: under one 50 ms tick,
  // and off the ticks' instants. 0 answers inside the write.
  std::uint64_t replyDelayMs = 3;
  std::uint64_t lastDeliveryMs = 0;
  std::vector<std::string> traceSent;
  struct Write {
    std::uint64_t atMs;
    std::string bytes;
  };
  std::vector<Write> heard;  // every write that reached the unit, on either link
};

}  // namespace cv::test
