#pragma once
// What a simulated unit keeps across restarts and power cycles, and its key=value text form.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "sim/SimUnit.h"

namespace cv {

struct SimUnitState {
  SimModel model = SimModel::kCV3200;
  SimMode mode = SimMode::kApplication;
  std::string deviceName = "ZN-CV3200";
  std::string unitName = "CORVANE UNIT    ";
  std::string bootVersion = "1.02";
  std::string appVersion = "2.10";
  std::string fpgaVersion = "1.05";
  std::string releaseDate = "2021-04-30";
  SimClock clock;
  SimNetwork network;        // as saved and reported
  SimNetwork activeNetwork;  // in effect since the last restart
  int rs232ControlMode = 0;
  std::array<int, 5> rs232Properties{2, 1, 0, 0, 0};
  int rs232Applied = 0;
  int irControlMode = 0;
  std::array<int, 8> irOutput{120, 120, 120, 120, 120, 120, 120, 120};
  std::array<int, 8> triggerOutput{120, 120, 120, 120, 120, 120, 120, 120};
  std::array<int, 8> rs232Output{50, 50, 50, 50, 50, 50, 50, 50};
  std::array<SimSensor, 8> sensors{};
  std::array<int, 8> signal{};
  std::array<std::string, 8> portStatus{"Port Mode", "Port Mode", "Port Mode", "Port Mode",
                                        "Port Mode", "Port Mode", "Port Mode", "Port Mode"};
  std::array<std::string, 2> relay{"0", "0"};
  std::string irSensor = "0";
  std::vector<std::uint8_t> image;
  std::string storedVersion;
  std::string storedDate;
};

std::string DefaultDeviceName(SimModel model);
std::string StateToText(const SimUnitState& state);
// Keys that are absent keep the value they had in `state`. On error `state` is unchanged.
bool StateFromText(std::string_view text, SimUnitState& state, std::string* error);

}  // namespace cv
