/*
 * Sorts each setup engine notification into the field that the tab or unit page keeps for it.
 * Reply texts are copied into strings on arrival. Values and per-channel levels are stored as
 * optionals, so an unread value stays distinct from zero. Save acknowledgements set flags that
 * SettingsWrite::Begin clears and Done reads. Channel-indexed notifications carry the channel,
 * counted from 0, in wParam.
 */
#include "protocol/settings/TabValues.h"

#include "msg/Messages.h"

namespace cv {
namespace {

// The reply text is copied at once, because it is valid only while the notification is being
// handled.
std::string WText(const Message& msg) { return std::string(ReplyText(msg.wParam)); }
std::string LText(const Message& msg) {
  return std::string(ReplyText(static_cast<std::uintptr_t>(msg.lParam)));
}

template <class T>
void Store(PerChannel<T>& values, const Message& msg, T value) {
  // A channel index of 8 or more is dropped rather than written past the array.
  if (msg.wParam < 8) values[msg.wParam] = std::move(value);
}

void Mark(std::array<bool, 8>& flags, const Message& msg) {
  if (msg.wParam < 8) flags[msg.wParam] = true;
}

}  // namespace

void TabValues::Take(const Message& msg, UnitInfo& unit, int& linkLost) {
  // Plain values arrive in wParam and channel levels in lParam; both are narrowed to int.
  const int value = static_cast<int>(static_cast<std::intptr_t>(msg.wParam));
  const int lvalue = static_cast<int>(msg.lParam);
  switch (msg.id) {
    case UM_DEVICE_NAME: unit.deviceName = WText(msg); break;
    case UM_UNIT_NAME: unit.unitName = WText(msg); break;
    case UM_BOOTLOADER_VERSION: unit.bootloaderVersion = WText(msg); break;
    case UM_FIRMWARE_VERSION: unit.firmwareVersion = WText(msg); break;
    case UM_FPGA_VERSION: unit.fpgaVersion = WText(msg); break;
    case UM_RELEASE_DATE: unit.releaseDate = WText(msg); break;
    case UM_CLOCK_VALUE: unit.clock = WText(msg); break;
    // Losses are counted in the caller's counter rather than kept here.
    case UM_LINK_LOST: ++linkLost; break;
    case UM_UNIT_PLACE: unit.place = WText(msg); break;
    case UM_UNIT_MODE: unit.bootLoader = msg.wParam != 0; break;

    case UM_MC_VALUE: mac = WText(msg); break;
    case UM_IP_VALUE: ip = WText(msg); break;
    case UM_SM_VALUE: mask = WText(msg); break;
    case UM_DG_VALUE: gateway = WText(msg); break;
    case UM_PT_VALUE: port = WText(msg); break;
    case UM_IP_SAVED: networkSaved[0] = true; break;
    case UM_SM_SAVED: networkSaved[1] = true; break;
    case UM_DG_SAVED: networkSaved[2] = true; break;
    case UM_PT_SAVED: networkSaved[3] = true; break;

    case UM_RC_VALUE: rc = value; break;
    case UM_IC_VALUE: ic = value; break;
    case UM_R1_VALUE: case UM_R2_VALUE: case UM_R3_VALUE: case UM_R4_VALUE: case UM_R5_VALUE:
      // This relies on the five value ids being consecutive, so that UM_R3_VALUE lands in
      // lineSettings[2].
      lineSettings[msg.id - UM_R1_VALUE] = value;
      break;
    case UM_R1_SAVED: case UM_R2_SAVED: case UM_R3_SAVED: case UM_R4_SAVED: case UM_R5_SAVED:
      lineSaved[msg.id - UM_R1_SAVED] = true;
      break;

    case UM_IRO_VALUE: Store(ir, msg, lvalue); break;
    case UM_RSO_VALUE: Store(rs232Out, msg, lvalue); break;
    case UM_TRO_VALUE: Store(trigger, msg, lvalue); break;
    case UM_IRO_SAVED: Mark(irSaved, msg); break;
    case UM_RSO_SAVED: Mark(rs232OutSaved, msg); break;
    case UM_TRO_SAVED: Mark(triggerSaved, msg); break;

    case UM_ASV_VALUE: Store(asv, msg, lvalue); break;
    case UM_ASA_VALUE: Store(asa, msg, lvalue); break;
    case UM_TSM_VALUE: Store(tsm, msg, lvalue); break;
    case UM_SSM_VALUE: Store(ssm, msg, lvalue); break;
    case UM_SSM_SAVED: Mark(ssmSaved, msg); break;
    case UM_SENSOR_STATUS:
      sensorStatus = WText(msg);
      // The count changes on every status notification, even when its text repeats.
      ++sensorStatusCount;
      break;

    case UM_IOS_VALUE: Store(ios, msg, LText(msg)); break;
    case UM_L1_VALUE: relay1 = LText(msg); break;
    case UM_L2_VALUE: relay2 = LText(msg); break;
    case UM_IS_VALUE: irSensor = LText(msg); break;
    default: break;
  }
}

}  // namespace cv
