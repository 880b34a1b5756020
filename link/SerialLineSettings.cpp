/*
 * Maps a numeric rate to its termios constant and derives raw 8N1 settings from the driver's
 * current ones without touching a device.
 */
#include "link/SerialLineSettings.h"

namespace cv {

bool BaudConstant(std::uint32_t baud, speed_t& out) {
  struct Rate {
    std::uint32_t baud;
    speed_t constant;
  };
  // Only these eleven rates are accepted; any other, e.g. 14400, makes both functions return
  // false.
  static constexpr Rate kRates[] = {
      {1200, B1200},     {2400, B2400},     {4800, B4800},     {9600, B9600},
      {19200, B19200},   {38400, B38400},   {57600, B57600},   {115200, B115200},
      {230400, B230400}, {460800, B460800}, {921600, B921600},
  };
  for (const Rate& r : kRates) {
    if (r.baud == baud) {
      out = r.constant;
      return true;
    }
  }
  return false;
}

bool BuildLineSettings(const termios& current, std::uint32_t baud, termios& out) {
  speed_t speed;
  if (!BaudConstant(baud, speed)) return false;
  termios tio = current;
  // CSIZE is a multi-bit field, so it is cleared before CS8 is set; clearing CSTOPB gives one stop
  // bit.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | CSTOPB);
  tio.c_cflag |= CS8 | CREAD;
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | IGNBRK | BRKINT | PARMRK | ISTRIP |
                                         INLCR | IGNCR | ICRNL | INPCK);
  tio.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  tio.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  // A read returns at once with whatever is buffered.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  tio.c_cc[VSTART] = 0x11;
  tio.c_cc[VSTOP] = 0x13;
  // Both directions get the same rate; on failure out is left unchanged.
  if (::cfsetispeed(&tio, speed) != 0 || ::cfsetospeed(&tio, speed) != 0) return false;
  out = tio;
  return true;
}

}  // namespace cv
