#pragma once
// The RS232/IR tab's lists and the rules that tie a list position to the unit's value. The unit
// stores each setting as the position of its entry, except the CV3100's RS-232 control mode,
// whose three entries are written as 0, 5 and 7.
#include <span>

namespace cv::gui {

// The RS-232 control modes of the model's list (five for a CV3200, three for a CV3100).
std::span<const char* const> Rs232ControlModes(bool cv3100);

// The line settings in R1..R5 order, and the IR control modes (CV3200 only).
std::span<const char* const> BaudRates();
std::span<const char* const> DataBits();
std::span<const char* const> Parities();
std::span<const char* const> StopBits();
std::span<const char* const> FlowControls();
std::span<const char* const> IrControlModes();

// The RC value for a position of the control-mode list (CV3100: 0, 1, 2 -> 0, 5, 7).
int RcFromPosition(bool cv3100, int position);
// The list position that shows an RC value read from the unit (CV3100: up to 4 -> 0, 5 -> 1,
// 7 -> 2; any other value stays as it is and so selects no entry when out of the list).
int PositionFromRc(bool cv3100, int rc);

// Which line-setting lists the selected control mode lets the user change.
struct LineListsEnabled {
  bool baud;
  bool others;  // data, parity, stop, flow
};
LineListsEnabled LineListsFor(bool cv3100, int position);
// Whether the line settings may be written in the selected control mode.
bool LineSettingsAllowed(bool cv3100, int position);

}  // namespace cv::gui
