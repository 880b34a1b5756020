#pragma once
// The serial line settings the unit's protocol needs, computed from what the driver reported
// before anything is applied, so that they can be checked without a device: a pseudo-terminal
// forces 8 data bits and no parity whatever it is given, and hides a link that forgets them.
#include <termios.h>

#include <cstdint>

namespace cv {

// The termios speed constant of a rate; false when the rate has none.
bool BaudConstant(std::uint32_t baud, speed_t& out);

// `current` with only what the protocol needs changed: the rate in both directions, 8 data bits,
// no parity, one stop bit, receiver on, software flow control off with the XON/XOFF characters
// 0x11/0x13, and raw mode (no input or output translation, no echo, no signals, reads that
// return at once with whatever is buffered). Hardware handshake, HUPCL, CLOCAL and every other
// field keep the driver's values. False (and `out` unspecified) when the rate has no constant.
bool BuildLineSettings(const termios& current, std::uint32_t baud, termios& out);

}  // namespace cv
