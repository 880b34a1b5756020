/*
 * Sorts errno values from an open into the few SerialOpenError classes and gives each class a
 * fixed phrase.
 */
#include "link/SerialOpenError.h"

#include <cerrno>

namespace cv {

SerialOpenError ClassifyOpenErrno(int err) {
  switch (err) {
    // Zero means success; FailOpen turns that into Other.
    case 0:
      return SerialOpenError::None;
    case ENOENT:
    case ENODEV:
    case ENXIO:
      return SerialOpenError::NotFound;
    case EACCES:
    case EPERM:
      return SerialOpenError::PermissionDenied;
    case EBUSY:
      return SerialOpenError::Busy;
    default:
      return SerialOpenError::Other;
  }
}

const char* SerialOpenErrorName(SerialOpenError error) {
  switch (error) {
    case SerialOpenError::None:
      return "no error";
    case SerialOpenError::NotFound:
      return "not found";
    case SerialOpenError::PermissionDenied:
      return "permission denied";
    case SerialOpenError::Busy:
      return "busy";
    // Other falls through to the common return, which also covers any value outside the listed
    // enumerators.
    case SerialOpenError::Other:
      break;
  }
  return "other error";
}

}  // namespace cv
