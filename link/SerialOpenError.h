#pragma once
// Why the serial link could not open a port, in the few classes an installer can act on
// (plug the unit in, join the dialout group, close the other program holding the port).
#include <string>

namespace cv {

enum class SerialOpenError {
  None,
  NotFound,          // no such device (unplugged, wrong path)
  PermissionDenied,  // the user may not open it
  Busy,              // another program holds it exclusively
  Other,             // not a terminal, line settings refused, ...
};

SerialOpenError ClassifyOpenErrno(int err);

// A short fixed phrase for the class ("not found", "permission denied", ...).
const char* SerialOpenErrorName(SerialOpenError error);

}  // namespace cv
