// The line settings the serial link computes from what the driver reported, checked before they
// are applied: a pseudo-terminal would force some of them and hide a link that forgets them.
#include <gtest/gtest.h>
#include <termios.h>

#include <cstring>

#include "link/SerialLineSettings.h"

namespace cv {
namespace {

// What a driver might report: everything the protocol needs set the other way, plus settings
// the link must leave alone.
termios Reported(bool otherWay) {
  termios tio{};
  std::memset(&tio, 0, sizeof tio);
  tio.c_cflag = CLOCAL | HUPCL | (otherWay ? (CS7 | PARENB | PARODD | CSTOPB | CRTSCTS) : CS8);
  tio.c_iflag = otherWay ? (IXON | IXOFF | IXANY | ICRNL | ISTRIP | INPCK | BRKINT) : 0;
  tio.c_oflag = otherWay ? (OPOST | ONLCR) : 0;
  tio.c_lflag = otherWay ? (ICANON | ECHO | ECHOE | ISIG | IEXTEN) : 0;
  tio.c_cc[VMIN] = otherWay ? 1 : 0;
  tio.c_cc[VTIME] = otherWay ? 5 : 0;
  tio.c_cc[VSTART] = otherWay ? 0x01 : 0;
  tio.c_cc[VSTOP] = otherWay ? 0x02 : 0;
  tio.c_cc[VEOF] = 0x04;
  tio.c_cc[VINTR] = 0x03;
  cfsetispeed(&tio, B9600);
  cfsetospeed(&tio, B300);
  return tio;
}

TEST(SerialLineSettings, EightNoneOneRawWithoutSoftwareFlowControlAtTheGivenRate) {
  const struct {
    std::uint32_t baud;
    speed_t constant;
    bool otherWay;
  } cases[] = {
      {57600, B57600, true}, {115200, B115200, true}, {57600, B57600, false},
      {115200, B115200, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.baud << (c.otherWay ? " from 7E2" : " from zeros"));
    const termios before = Reported(c.otherWay);
    termios after{};
    ASSERT_TRUE(BuildLineSettings(before, c.baud, after));

    EXPECT_EQ(cfgetispeed(&after), c.constant);
    EXPECT_EQ(cfgetospeed(&after), c.constant);
    EXPECT_EQ(after.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_EQ(after.c_cflag & (PARENB | CSTOPB), 0u);
    EXPECT_EQ(after.c_cflag & CREAD, static_cast<tcflag_t>(CREAD));
    EXPECT_EQ(after.c_iflag & (IXON | IXOFF | IXANY), 0u);
    EXPECT_EQ(after.c_cc[VSTART], 0x11);
    EXPECT_EQ(after.c_cc[VSTOP], 0x13);
    // Raw: every byte passes unchanged, and a read returns at once.
    EXPECT_EQ(after.c_iflag & (ICRNL | ISTRIP | INPCK | BRKINT), 0u);
    EXPECT_EQ(after.c_oflag & OPOST, 0u);
    EXPECT_EQ(after.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(after.c_cc[VMIN], 0);
    EXPECT_EQ(after.c_cc[VTIME], 0);
    // The driver's own choices stay.
    EXPECT_EQ(after.c_cflag & (CRTSCTS | HUPCL | CLOCAL), before.c_cflag & (CRTSCTS | HUPCL | CLOCAL));
    EXPECT_EQ(after.c_oflag & ONLCR, before.c_oflag & ONLCR);
    EXPECT_EQ(after.c_cc[VEOF], before.c_cc[VEOF]);
    EXPECT_EQ(after.c_cc[VINTR], before.c_cc[VINTR]);
  }
}

TEST(SerialLineSettings, ARateWithoutAConstantIsRefused) {
  termios after{};
  for (std::uint32_t baud : {0u, 12345u, 115201u}) EXPECT_FALSE(BuildLineSettings(Reported(true), baud, after)) << baud;
  speed_t speed = 0;
  EXPECT_TRUE(BaudConstant(921600, speed));
  EXPECT_EQ(speed, static_cast<speed_t>(B921600));
}

}  // namespace
}  // namespace cv
