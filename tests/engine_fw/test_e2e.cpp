// The firmware engine end to end: the real serial link on a pseudo-terminal and the real TCP/IP
// link on loopback, the Qt message loop, and the simulated unit in its own thread. The wizard's
// pages are played by recording windows that announce themselves as the user moves on.
// Real time is only bounded by generous guards against hanging; nothing is timed.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "link/SerialLink.h"
#include "link/TcpLink.h"
#include "msg/Messages.h"
#include "msg/qt/QtMessageLoop.h"
#include "protocol/firmware/FirmwareEngine.h"
#include "sim/SimServer.h"
#include "support/Recorders.h"
#include "support/QtApp.h"

namespace cv::test {
namespace {

// Passed as restartDelayMs to every simulated server in both suites below.
constexpr int kRestartDelayMs = 200;


// The real serial link, with a count of writes made after the transfer had stopped on a bad echo.
class CWatchedSerialLink final : public ISerialLink {
 public:
  void SetOwner(IMessageLoop& loop, WindowId owner) override { m_real.SetOwner(loop, owner); }
  bool Open(const std::string& path, std::uint32_t baud, std::uint16_t portId) override {
    return m_real.Open(path, baud, portId);
  }
  void Close() override { m_real.Close(); }
  // A write is counted only when a stalled predicate has been set and returns true; the bytes
  // still go to the real link either way, so counting never changes what is sent.
  std::uint32_t Write(const std::uint8_t* data, std::uint32_t length) override {
    if (stalled && stalled()) ++writesWhileStalled;
    return m_real.Write(data, length);
  }
  CByteRing& Queue() override { return m_real.Queue(); }

  // Set by RunWizard to read the engine transfer's stall flag; while it is empty, no write is
  // counted.
  std::function<bool()> stalled;
  int writesWhileStalled = 0;

 private:
  CSerialLink m_real;
};

// What a run leaves behind, copied out before the pages are removed; exitCode is 0 when the driver
// ended the loop and 1 when the guard did.
struct Outcome {
  int exitCode = -1;
  bool completed = false;
  bool stalled = false;
  int writesWhileStalled = 0;
  std::vector<std::string> log;
  std::vector<std::string> status;
};

// One wizard run: page 1 at once (choosing TCP/IP and connecting through the dialog when asked),
// page 2 once the unit has been read, page 3 once page 2 has its values and the image.
Outcome RunWizard(CSimServer& server, bool tcpIp, const std::vector<std::uint8_t>& image,
                  int guardMs) {
  test::QtApp();
  Outcome out;
  CQtMessageLoop loop;
  CRecordingFrame frame;
  CWatchedSerialLink serial;
  CTcpLink tcp;
  // Over TCP/IP the only serial port is a path under a nonexistent directory, so the serial scan
  // finds nothing and the unit is reached over the socket alone.
  const PortTable ports = {tcpIp ? std::string("/nonexistent/cv-e2e-tty") : server.Path()};
  CFirmwareEngine engine(loop, frame, serial, tcp, ports);
  // Installed once the engine exists, because the predicate asks the engine's transfer; from then
  // on every write made during a stall is counted.
  serial.stalled = [&engine] { return engine.Transfer().Stalled(); };
  CRecordingWindow page1, page2, page3, dialog;
  char version[5] = "2.03";
  char date[11] = "2020-01-31";
  static const char kLoopback[] = "127.0.0.1";

  engine.Start();
  const WindowId p1 = loop.AddWindow(page1, engine.Window());
  loop.Post(p1, UM_REG_DOWNLOAD_PAGE1, p1);
  WindowId p2 = 0, p3 = 0, dlg = 0;
  // For TCP/IP, page 1 switches the link type, the dialog registers and posts the loopback address
  // with the server's port, and only then is the TCP link asked to connect.
  if (tcpIp) {
    loop.Post(p1, UM_SET_LINK_TYPE, kLinkTcpIp);
    dlg = loop.AddWindow(dialog, engine.Window());
    loop.Post(dlg, UM_REG_TCP_DIALOG, dlg);
    loop.Post(dlg, UM_TCP_ADDRESS, server.Port(), reinterpret_cast<LParam>(kLoopback));
    tcp.Connect(kLoopback, server.Port());
  }

  // An exact string match against the lines page 3 received, so a line counts only if it equals
  // the engine's constant in full.
  auto logHas = [&page3](std::string_view line) {
    for (const auto& e : page3.Of(UM_LOG_LINE))
      if (e.text == line) return true;
    return false;
  };
  // Goes 0, 1, 2 as pages 2 and 3 are announced; the first two steps wait for the engine to be
  // back in keep-alive, so no page arrives in the middle of a conversation.
  int phase = 0;
  QTimer driver;
  QObject::connect(&driver, &QTimer::timeout, [&] {
    const bool idle = engine.ConversationState() == CFirmwareEngine::kKeepAlive;
    if (phase == 0 && idle) {
      frame.pageIndex = 1;
      p2 = loop.AddWindow(page2, engine.Window());
      loop.Post(p2, UM_REG_DOWNLOAD_PAGE2, p2);
      // The image is passed by pointer and size; the caller's vector outlives the loop, so the
      // pointer stays valid for the whole run.
      loop.Post(p2, UM_FIRMWARE_IMAGE, image.size(), reinterpret_cast<LParam>(image.data()));
      loop.Post(p2, UM_SET_VERSION_TEXT, PassBuffer(version));
      loop.Post(p2, UM_SET_DATE_TEXT, PassBuffer(date));
      phase = 1;
    } else if (phase == 1 && idle && !page2.Of(UM_RELEASE_DATE).empty() && frame.NextEnabled()) {
      frame.pageIndex = 2;
      p3 = loop.AddWindow(page3, engine.Window());
      loop.Post(p3, UM_REG_DOWNLOAD_PAGE3, p3);
      phase = 2;
    } else if (phase == 2 && (logHas(CFirmwareEngine::kCompletedLine) ||
                              logHas(CFirmwareEngine::kWatchdogLine))) {
      QCoreApplication::exit(0);
    }
  });
  // The 5 ms period only sets how soon a change is noticed; no assertion depends on it.
  driver.start(5);
  QTimer guard;
  guard.setSingleShot(true);
  // Exit code 1 marks a run stopped by the guard, which the tests report as "the run did not end".
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(1); });
  guard.start(guardMs);

  out.exitCode = QCoreApplication::exec();
  driver.stop();
  guard.stop();
  out.completed = engine.Completed();
  out.stalled = engine.Transfer().Stalled();
  engine.Stop();
  out.writesWhileStalled = serial.writesWhileStalled;
  for (const auto& e : page3.Of(UM_LOG_LINE)) out.log.push_back(e.text);
  out.status = frame.statusTexts;
  // Ids stay 0 for windows never added, e.g. dlg on the serial path or p3 when phase 2 was not
  // reached, and those are skipped.
  for (WindowId w : {p1, p2, p3, dlg})
    if (w) loop.RemoveWindow(w);
  return out;
}

std::vector<std::uint8_t> Pattern(std::size_t size) {
  std::vector<std::uint8_t> out(size);
  // The i >> 8 term changes once every 256 bytes, so the byte sequence differs from one 256-byte
  // stretch to the next.
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::uint8_t>((i * 89 + 5) ^ (i >> 8));
  return out;
}

std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> bytes) {
  // Rounds up to whole 256-byte blocks with zero bytes: 1 byte becomes 256, 300 become 512, and
  // 262144 stays as it is.
  bytes.resize((bytes.size() + 255) / 256 * 256, 0);
  return bytes;
}

bool Seen(const std::vector<std::string>& texts, std::string_view text) {
  return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// startsInApplication picks the simulated unit's starting mode and with it whether the "Rebooting"
// status is expected.
struct E2ECase {
  const char* name;
  bool tcpIp;
  std::size_t size;
  bool startsInApplication;
};

class FirmwareEndToEnd : public ::testing::TestWithParam<E2ECase> {};

TEST_P(FirmwareEndToEnd, UpdatesTheSimulatedUnit) {
  const E2ECase c = GetParam();
  SimServerOptions options;
  options.transport = c.tcpIp ? SimServerOptions::Transport::kTcp : SimServerOptions::Transport::kPty;
  options.restartDelayMs = kRestartDelayMs;
  CSimServer server(options, CSimUnit(SimModel::kCV3100, c.startsInApplication
                                                             ? SimMode::kApplication
                                                             : SimMode::kBootLoader));
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;

  const auto image = Pattern(c.size);
  // 240000 ms bounds even the 256 KiB image; the fault suite uses 60000.
  const Outcome out = RunWizard(server, c.tcpIp, image, 240000);
  ASSERT_EQ(out.exitCode, 0) << "the run did not end";
  ASSERT_TRUE(out.completed);
  EXPECT_EQ(out.log, std::vector<std::string>{"Firmware Download Completed!!!\r\n"});
  // The reboot text must appear exactly when the unit started in its application and had to be
  // sent to its boot loader.
  EXPECT_EQ(Seen(out.status, "Rebooting... Please wait around 5 seconds!!! "),
            c.startsInApplication);
  EXPECT_TRUE(Seen(out.status, "Connected Successfully!!!"));

  server.WithUnit([&](CSimUnit& unit) {
    // The stored image is compared after padding to whole blocks.
    EXPECT_EQ(unit.Image(), Padded(image));
    EXPECT_EQ(unit.StoredVersion(), "2.03");
    EXPECT_EQ(unit.StoredDate(), "2020-01-31");
  });
}

INSTANTIATE_TEST_SUITE_P(
    Images, FirmwareEndToEnd,
    ::testing::Values(E2ECase{"Usb1ByteBootLoader", false, 1, false},
                      E2ECase{"Usb300BytesFromApplication", false, 300, true},
                      E2ECase{"Usb256KiBBootLoader", false, 256 * 1024, false},
                      E2ECase{"Tcp1ByteBootLoader", true, 1, false},
                      E2ECase{"Tcp300BytesFromApplication", true, 300, true}),
    [](const auto& param) { return std::string(param.param.name); });

// A unit that stops answering, or echoes one character wrong, leaves the run to the watchdog:
// its log line ends the run, nothing is completed, the unit stays in its boot loader, and after
// a wrong echo nothing more is sent.
struct FaultCase {
  const char* name;
  // -1 switches a fault off; each case sets exactly one of the two.
  int silentAfterBlocks;
  long wrongEchoAt;
};

class FirmwareEndToEndFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(FirmwareEndToEndFault, EndsInTheWatchdog) {
  const FaultCase c = GetParam();
  SimServerOptions options;
  options.restartDelayMs = kRestartDelayMs;
  CSimUnit unit(SimModel::kCV3200, SimMode::kBootLoader);
  SimFaults faults;
  faults.silentAfterBlocks = c.silentAfterBlocks;
  faults.wrongEchoAt = c.wrongEchoAt;
  unit.SetFaults(faults);
  CSimServer server(options, std::move(unit));
  std::string error;
  ASSERT_TRUE(server.Start(&error)) << error;

  // 778 bytes pad to four blocks, the last one holding 10 bytes of image.
  const Outcome out = RunWizard(server, false, Pattern(3 * 256 + 10), 60000);
  ASSERT_EQ(out.exitCode, 0) << "the run did not end";
  EXPECT_FALSE(out.completed);
  EXPECT_EQ(out.log,
            std::vector<std::string>{"\r\nDisconnected!!!\r\nRestart Firmware Download Wizard\r\n"});
  EXPECT_EQ(out.status.back(), "Disconnected!!! Check the Cable Connection");
  // Zero in both cases: with a silent unit the transfer never stalls, and after a wrong echo
  // nothing may be written.
  EXPECT_EQ(out.writesWhileStalled, 0);
  // Only the wrong echo leaves the transfer stalled; a silent unit reaches the watchdog without a
  // stall.
  EXPECT_EQ(out.stalled, c.wrongEchoAt > 0);
  server.WithUnit([](CSimUnit& u) {
    EXPECT_EQ(u.Mode(), SimMode::kBootLoader);
    EXPECT_TRUE(u.StoredVersion() != "2.03");
  });
}

INSTANTIATE_TEST_SUITE_P(Faults, FirmwareEndToEndFault,
                         ::testing::Values(FaultCase{"SilentAfterOneBlock", 1, -1},
                                           FaultCase{"WrongEchoInSecondBlock", -1,
                                                     4 + 32 * 20 + 7}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
}  // namespace cv::test
