#pragma once
// Texts that came from a unit or a file, made safe to show. A unit's name, a reply or a firmware
// file's header may hold any byte; printed raw, ESC, BEL or CR would drive the user's terminal
// (clear the screen, retitle the window, overwrite a line) and NUL or a stray byte above 0x7F
// would garble a log or a table. Everything that shows such a text - cvctl's output, the fleet
// table, the support log, the desktop program's labels - passes it through PrintableText first.
#include <string>
#include <string_view>

namespace cv {

// The bytes as plain printable ASCII, one line, and reversible:
//   - printable ASCII (0x20..0x7E) stays as it is, except the backslash, which is doubled;
//   - CR and LF become \r and \n;
//   - every other byte (NUL..0x1F, DEL, 0x80..0xFF) becomes \xNN with upper-case hex digits.
// A text of printable ASCII without backslashes comes back unchanged. Bytes above 0x7F are
// escaped one by one, UTF-8 or not: a unit's texts are ASCII, and C1 controls (0x9B is a CSI on
// some terminals) must not get through as multi-byte characters either.
std::string PrintableText(std::string_view bytes);

}  // namespace cv
