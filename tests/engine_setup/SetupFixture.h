#pragma once
// A setup engine on the virtual clock with scripted links, a scripted unit and recording pages.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine_setup/ScriptedUnit.h"
#include "msg/Messages.h"
#include "msg/VirtualLoop.h"
#include "protocol/setup/SetupEngine.h"
#include "support/FakeLinks.h"
#include "support/Recorders.h"

namespace cv::test {

class SetupEngineTest : public ::testing::Test {
 protected:
  static constexpr const char* kUnitPort = "/dev/p2";

  void SetUp() override {
    serial.presentPorts = {kUnitPort};
    engine.Start();
  }

  // Adds a page window owned by the engine and registers it the way pages do: posted to its own
  // window, seen by the engine on the way.
  WindowId Register(CRecordingWindow& page, unsigned registration) {
    const WindowId id = loop.AddWindow(page, engine.Window());
    loop.Post(id, registration, id, 0);
    loop.RunPending();
    return id;
  }

  void Request(unsigned id, WParam wParam = 0, LParam lParam = 0) {
    loop.Post(engine.Window(), id, wParam, lParam);
    loop.RunPending();
  }

  unsigned Period() const { return loop.TimerPeriod(engine.Window(), CSetupEngine::kTimerId); }

  // One tick of timer 1 at its current period.
  void Tick(int count = 1) {
    for (int i = 0; i < count; ++i) loop.Advance(Period() == 0 ? 20 : Period());
  }

  // Ticks until pred holds; the number of ticks taken, or -1 after maxTicks.
  int TickUntil(const std::function<bool()>& pred, int maxTicks = 400) {
    for (int i = 1; i <= maxTicks; ++i) {
      Tick();
      if (pred()) return i;
    }
    return -1;
  }

  // Scan, identify, unit information, and the first identity answer in the idle state.
  void ConnectSerial() {
    ASSERT_GT(TickUntil([&] { return engine.State() == CSetupEngine::kStateIdle; }), 0);
    Tick();
  }

  CVirtualLoop loop;
  CRecordingFrame frame;
  CFakeSerialLink serial;
  CFakeTcpLink tcp;
  CScriptedUnit unit{loop, serial, tcp};
  CSetupEngine engine{loop, frame, serial, tcp, {"/dev/p0", "/dev/p1", "/dev/p2", "/dev/p3"}};
};

}  // namespace cv::test
