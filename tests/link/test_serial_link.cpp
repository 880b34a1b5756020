// CSerialLink end to end over a pseudo-terminal: the link opens the slave side, the test plays
// the unit on the master side.
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "LinkTestSupport.h"
#include "link/SerialLink.h"
#include "msg/Messages.h"

namespace cv {
namespace {

using test::CMessageBoxCapture;
using test::kGenerousMs;
using test::RunUntil;
using test::ThreadCount;

constexpr std::uint16_t kPortId = 8;

// The frame's side: drains the ring on every UM_SERIAL_RX.
class CSerialOwner final : public CWindow {
 public:
  explicit CSerialOwner(ISerialLink& link) : m_link(link) {}
  void OnMessage(const Message& msg) override {
    if (msg.id != UM_SERIAL_RX) return;
    portIds.push_back(msg.wParam);
    m_link.Queue().Drain([this](std::uint8_t b) { received.push_back(static_cast<char>(b)); });
  }
  std::vector<WParam> portIds;
  std::string received;

 private:
  ISerialLink& m_link;
};

std::string AllByteValues() {
  std::string s;
  for (int i = 0; i < 256; ++i) s.push_back(static_cast<char>(i));
  return s;
}

class SerialLinkPty : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[256] = {};
    ASSERT_EQ(::openpty(&m_master, &m_slave, name, nullptr, nullptr), 0);
    m_slavePath = name;
    m_ownerId = m_loop.AddWindow(m_owner);
    m_link.SetOwner(m_loop, m_ownerId);
  }
  void TearDown() override {
    m_link.Close();
    if (m_master >= 0) ::close(m_master);
    ::close(m_slave);
  }

  void WriteMaster(const std::string& bytes) {
    ASSERT_EQ(::write(m_master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

  std::string ReadMaster(std::size_t n) {
    std::string out;
    while (out.size() < n) {
      pollfd p{m_master, POLLIN, 0};
      if (::poll(&p, 1, kGenerousMs) <= 0) break;
      char buffer[512];
      const ssize_t got = ::read(m_master, buffer, std::min(sizeof buffer, n - out.size()));
      if (got <= 0) break;
      out.append(buffer, static_cast<std::size_t>(got));
    }
    return out;
  }

  termios SlaveSettings() {
    termios tio{};
    EXPECT_EQ(::tcgetattr(m_slave, &tio), 0);
    return tio;
  }

  CVirtualLoop m_loop;
  CSerialLink m_link;
  CSerialOwner m_owner{m_link};
  WindowId m_ownerId = 0;
  int m_master = -1;
  int m_slave = -1;
  std::string m_slavePath;
};

TEST_F(SerialLinkPty, BytesFromTheUnitArriveInOrderAndUnchangedAfterThePurge) {
  // Bytes that wait in the driver before Open belong to nobody and are purged. The slave is
  // still in line mode here, so waiting for it to turn readable means the line has arrived.
  WriteMaster("stale\n");
  pollfd p{m_slave, POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, kGenerousMs), 1);

  ASSERT_TRUE(m_link.Open(m_slavePath, 115200, kPortId));
  const std::string sent = "(DONE)" + AllByteValues() + "(OK)";
  WriteMaster("(DONE)");
  WriteMaster(AllByteValues());
  WriteMaster("(OK)");

  ASSERT_TRUE(RunUntil(m_loop, [&] { return m_owner.received.size() >= sent.size(); }));
  EXPECT_EQ(m_owner.received, sent);
  ASSERT_FALSE(m_owner.portIds.empty());
  for (WParam id : m_owner.portIds) EXPECT_EQ(id, kPortId);
}

TEST_F(SerialLinkPty, WriteReachesTheUnitUnchanged) {
  ASSERT_TRUE(m_link.Open(m_slavePath, 115200, kPortId));
  const std::string bytes = "(GetDeviceName)\r\n" + AllByteValues();
  EXPECT_EQ(m_link.Write(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                         static_cast<std::uint32_t>(bytes.size())),
            bytes.size());
  EXPECT_EQ(ReadMaster(bytes.size()), bytes);
}

// What a pseudo-terminal carries of the settings the link applies: the rate, the stop bits, raw
// mode and the flow control flags (it forces 8 data bits and no parity by itself, so those are
// checked on the computed settings, test_line_settings.cpp). The XON/XOFF characters start away
// from their defaults, so that only a link that sets them passes.
TEST_F(SerialLinkPty, TheAppliedSettingsReachThePort) {
  for (const auto& [baud, constant] : {std::pair{57600u, B57600}, std::pair{115200u, B115200}}) {
    SCOPED_TRACE(baud);
    termios before = SlaveSettings();
    before.c_cflag |= CSTOPB | CRTSCTS | HUPCL;
    before.c_iflag |= IXON | IXOFF | IXANY;
    before.c_lflag |= ICANON | ECHO | ISIG;
    before.c_oflag |= OPOST;
    before.c_cc[VSTART] = 0x01;
    before.c_cc[VSTOP] = 0x02;
    ASSERT_EQ(::cfsetspeed(&before, B9600), 0);
    ASSERT_EQ(::tcsetattr(m_slave, TCSANOW, &before), 0);
    ASSERT_EQ(SlaveSettings().c_cflag & CSTOPB, static_cast<tcflag_t>(CSTOPB));

    ASSERT_TRUE(m_link.Open(m_slavePath, baud, kPortId));
    const termios after = SlaveSettings();
    EXPECT_EQ(::cfgetospeed(&after), constant);
    EXPECT_EQ(::cfgetispeed(&after), constant);
    EXPECT_EQ(after.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(after.c_iflag & (IXON | IXOFF | IXANY), 0u);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(after.c_oflag & OPOST, 0u);
    EXPECT_EQ(after.c_cc[VSTART], 0x11);
    EXPECT_EQ(after.c_cc[VSTOP], 0x13);
    EXPECT_EQ(after.c_cflag & (CRTSCTS | HUPCL), before.c_cflag & (CRTSCTS | HUPCL));
    m_link.Close();
  }
}

TEST_F(SerialLinkPty, CloseWhileTheWatcherWaitsEndsItAndNothingIsPostedAfterwards) {
  const std::size_t baseline = ThreadCount();
  ASSERT_TRUE(m_link.Open(m_slavePath, 115200, kPortId));
  EXPECT_EQ(ThreadCount(), baseline + 1);
  WriteMaster("x");
  ASSERT_TRUE(RunUntil(m_loop, [&] { return m_owner.received == "x"; }));

  m_link.Close();  // the watcher is back in its wait by now, or about to be
  EXPECT_EQ(ThreadCount(), baseline);
  m_loop.RunPending();
  const std::size_t posts = m_owner.portIds.size();
  WriteMaster("late");
  EXPECT_FALSE(m_loop.WaitForPost(200));
  EXPECT_EQ(m_owner.portIds.size(), posts);

  // The port was released, exclusive lock included.
  ASSERT_TRUE(m_link.Open(m_slavePath, 115200, kPortId));
  WriteMaster("y");
  EXPECT_TRUE(RunUntil(m_loop, [&] { return m_owner.received == "xy"; }));
}

// Bytes the watcher queued from one port that the owner had not drained when the link was
// closed (its notice still waiting in the queue) belong to that port's conversation: a late
// identity answer must not greet the next port's first probe.
TEST_F(SerialLinkPty, BytesLeftFromThePreviousPortNeverReachTheNextOne) {
  ASSERT_TRUE(m_link.Open(m_slavePath, 115200, kPortId));
  WriteMaster("(MIRSADELF)");
  ASSERT_TRUE(test::WaitUntil([&] { return m_link.Queue().Count() == 11; }));
  m_link.Close();

  int master = -1, slave = -1;
  char name[256] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  ASSERT_TRUE(m_link.Open(name, 115200, kPortId));
  EXPECT_EQ(m_link.Queue().Count(), 0);
  ASSERT_EQ(::write(master, "(B)", 3), 3);
  // The old port's notice is delivered too; it finds nothing of the old port.
  EXPECT_TRUE(RunUntil(m_loop, [&] { return m_owner.received.size() >= 3; }));
  m_loop.RunPending();
  EXPECT_EQ(m_owner.received, "(B)");
  m_link.Close();
  ::close(master);
  ::close(slave);
}

TEST_F(SerialLinkPty, TheUnitHangingUpEndsTheWatcherAndCloseStillWorks) {
  const std::size_t baseline = ThreadCount();
  ASSERT_TRUE(m_link.Open(m_slavePath, 115200, kPortId));
  ::close(m_master);
  m_master = -1;
  // Nothing more can arrive: the watcher stops by itself instead of waking up forever.
  EXPECT_TRUE(test::WaitUntil([&] { return ThreadCount() == baseline; }));
  m_link.Close();
  EXPECT_EQ(ThreadCount(), baseline);
}

TEST_F(SerialLinkPty, ASecondOpenerIsRefusedAsBusy) {
  if (::geteuid() == 0) GTEST_SKIP() << "the exclusive lock does not bind the superuser";
  ASSERT_TRUE(m_link.Open(m_slavePath, 115200, kPortId));
  CSerialLink second;
  EXPECT_FALSE(second.Open(m_slavePath, 115200, 9));
  EXPECT_EQ(second.LastOpenError(), SerialOpenError::Busy);
}

TEST(SerialLinkOpen, FailuresReturnFalseSilentlyAndSayWhy) {
  struct Case {
    std::string path;
    std::uint32_t baud;
    SerialOpenError error;
  };
  const Case cases[] = {
      {"/dev/ttyCV-no-such-port", 115200, SerialOpenError::NotFound},
      {"/dev/null", 115200, SerialOpenError::Other},  // not a terminal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CMessageBoxCapture boxes;
    const std::size_t baseline = ThreadCount();
    CSerialLink link;
    EXPECT_FALSE(link.Open(c.path, c.baud, kPortId));
    EXPECT_EQ(link.LastOpenError(), c.error);
    EXPECT_NE(link.LastOpenErrorText().find(c.path), std::string::npos);
    EXPECT_EQ(ThreadCount(), baseline);
    link.Close();
    link.Close();
    EXPECT_TRUE(boxes.Texts().empty());
  }
}

TEST_F(SerialLinkPty, AnUnsupportedRateFailsTheOpen) {
  EXPECT_FALSE(m_link.Open(m_slavePath, 12345, kPortId));
  EXPECT_EQ(m_link.LastOpenError(), SerialOpenError::Other);
  m_link.Close();
  EXPECT_TRUE(m_link.Open(m_slavePath, 115200, kPortId));
  EXPECT_TRUE(m_link.LastOpenErrorText().empty());
}

TEST(SerialOpenError, ErrnoClasses) {
  const std::pair<int, SerialOpenError> cases[] = {
      {0, SerialOpenError::None},          {ENOENT, SerialOpenError::NotFound},
      {ENODEV, SerialOpenError::NotFound}, {ENXIO, SerialOpenError::NotFound},
      {EACCES, SerialOpenError::PermissionDenied}, {EPERM, SerialOpenError::PermissionDenied},
      {EBUSY, SerialOpenError::Busy},      {ENOTTY, SerialOpenError::Other},
      {EIO, SerialOpenError::Other},
  };
  for (const auto& [err, expected] : cases) EXPECT_EQ(ClassifyOpenErrno(err), expected) << err;
}

}  // namespace
}  // namespace cv
