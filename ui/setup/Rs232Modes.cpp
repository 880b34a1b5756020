/*
 * Holds the RS232/IR tab's list captions and maps list positions to and from the unit's RC values.
 * Only the CV3100 control mode needs a real mapping; for a CV3200 both directions return their
 * input unchanged. The line-setting rules follow the same split. A CV3100 unlocks only baud, and
 * only in LX740 Mode. A CV3200 unlocks every line list in any mode except position 0.
 */
#include "ui/setup/Rs232Modes.h"

#include <QtGlobal>

namespace cv::gui {
namespace {

// QT_TRANSLATE_NOOP only marks the captions for translation under CSetupRS232. The tables hold the
// untranslated text, and the caller translates it.
constexpr const char* kCv3200Modes[] = {QT_TRANSLATE_NOOP("CSetupRS232", "Port Mode"), QT_TRANSLATE_NOOP("CSetupRS232", "Command Mode"), QT_TRANSLATE_NOOP("CSetupRS232", "User Mode"), QT_TRANSLATE_NOOP("CSetupRS232", "Debug Mode"), QT_TRANSLATE_NOOP("CSetupRS232", "Lutron Mode")};
constexpr const char* kCv3100Modes[] = {QT_TRANSLATE_NOOP("CSetupRS232", "Port Mode"), QT_TRANSLATE_NOOP("CSetupRS232", "Zigbee Mode"), QT_TRANSLATE_NOOP("CSetupRS232", "LX740 Mode")};
constexpr const char* kBaudRates[] = {QT_TRANSLATE_NOOP("CSetupRS232", "2400bps"), QT_TRANSLATE_NOOP("CSetupRS232", "4800bps"), QT_TRANSLATE_NOOP("CSetupRS232", "9600bps"), QT_TRANSLATE_NOOP("CSetupRS232", "19200bps"), QT_TRANSLATE_NOOP("CSetupRS232", "38400bps"), QT_TRANSLATE_NOOP("CSetupRS232", "57600bps"), QT_TRANSLATE_NOOP("CSetupRS232", "115200bps")};
constexpr const char* kDataBits[] = {QT_TRANSLATE_NOOP("CSetupRS232", "7 Bit"), QT_TRANSLATE_NOOP("CSetupRS232", "8 Bit")};
constexpr const char* kParities[] = {QT_TRANSLATE_NOOP("CSetupRS232", "None"), QT_TRANSLATE_NOOP("CSetupRS232", "Odd"), QT_TRANSLATE_NOOP("CSetupRS232", "Even")};
constexpr const char* kStopBits[] = {QT_TRANSLATE_NOOP("CSetupRS232", "1 Bit"), QT_TRANSLATE_NOOP("CSetupRS232", "2 Bit")};
constexpr const char* kFlowControls[] = {QT_TRANSLATE_NOOP("CSetupRS232", "None"), QT_TRANSLATE_NOOP("CSetupRS232", "Hardware")};
constexpr const char* kIrModes[] = {QT_TRANSLATE_NOOP("CSetupRS232", "Port Mode"), QT_TRANSLATE_NOOP("CSetupRS232", "IR Sensor:Bypass")};

// The CV3100 list position of LX740 Mode, the one mode of that model with line settings.
constexpr int kCv3100Lx740 = 2;

}  // namespace

std::span<const char* const> Rs232ControlModes(bool cv3100) {
  if (cv3100) return kCv3100Modes;
  return kCv3200Modes;
}
std::span<const char* const> BaudRates() { return kBaudRates; }
std::span<const char* const> DataBits() { return kDataBits; }
std::span<const char* const> Parities() { return kParities; }
std::span<const char* const> StopBits() { return kStopBits; }
std::span<const char* const> FlowControls() { return kFlowControls; }
std::span<const char* const> IrControlModes() { return kIrModes; }

// Example for a CV3100: position 2 gives 7, and positions 0 or out of the list pass through
// unchanged.
int RcFromPosition(bool cv3100, int position) {
  if (!cv3100) return position;
  if (position == 1) return 5;
  if (position == 2) return 7;
  return position;
}

int PositionFromRc(bool cv3100, int rc) {
  if (!cv3100) return rc;
  // This also sends a negative rc to position 0 on a CV3100.
  if (rc <= 4) return 0;
  if (rc == 5) return 1;
  if (rc == 7) return 2;
  return rc;
}

LineListsEnabled LineListsFor(bool cv3100, int position) {
  // On a CV3100 the data, parity, stop and flow lists are never enabled.
  if (cv3100) return {position == kCv3100Lx740, false};
  const bool enabled = position != 0;
  return {enabled, enabled};
}

// Agrees with LineListsFor: writing is allowed exactly when the baud list is enabled.
bool LineSettingsAllowed(bool cv3100, int position) {
  return cv3100 ? position == kCv3100Lx740 : position != 0;
}

}  // namespace cv::gui
