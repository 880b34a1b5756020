#pragma once
// A firmware file's version and release date are written into the unit inside a command,
// "(SaveAV<2.03>)". A text holding a character that would end the value or the frame, start
// another command, or not travel as plain ASCII cannot be written as it is; such a file is
// refused with the reason rather than having its text quietly changed.
#include <string>

#include "files/FirmwareFile.h"

namespace cv::gui {

// Why the header's version or release date cannot be written into the unit; empty when both can.
std::string UnsendableTextReason(const FirmwareHeader& header);

}  // namespace cv::gui
