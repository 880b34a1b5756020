#pragma once
// What the headless unit page and tabs have been told by the setup engine, copied out of the
// notifications as a page must (the reply text is only valid while the notification is handled).
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "msg/Message.h"

namespace cv {

struct UnitInfo {
  std::string deviceName, unitName, bootloaderVersion, firmwareVersion, fpgaVersion, releaseDate,
      clock;
  std::string place;        // "on /dev/ttyACM0", "at 192.168.0.239:23"
  bool bootLoader = false;  // the unit answered as its boot loader
};

template <class T>
using PerChannel = std::array<std::optional<T>, 8>;

struct TabValues {
  // TCP/IP tab: the reply texts.
  std::optional<std::string> mac, ip, mask, gateway, port;
  std::array<bool, 4> networkSaved{};  // IP, SM, DG, PT acknowledged
  // RS232/IR tab.
  std::optional<int> rc, ic;
  std::array<std::optional<int>, 5> lineSettings;  // R1..R5
  std::array<bool, 5> lineSaved{};
  // Output tabs.
  PerChannel<int> ir, rs232Out, trigger;
  std::array<bool, 8> irSaved{}, rs232OutSaved{}, triggerSaved{};
  // Sensor tab.
  PerChannel<int> asv, asa, tsm, ssm;
  std::array<bool, 8> ssmSaved{};
  std::optional<std::string> sensorStatus;
  int sensorStatusCount = 0;
  // Status tab.
  PerChannel<std::string> ios;
  std::optional<std::string> relay1, relay2, irSensor;

  // Takes one notification bound for a tab or the unit page.
  void Take(const Message& msg, UnitInfo& unit, int& linkLost);
};

}  // namespace cv
