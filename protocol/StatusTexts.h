#pragma once
// The wizard frames' status-line texts that both engines show, and that front ends watch for.
#include <string_view>

namespace cv {

inline constexpr std::string_view kConnectingTexts[] = {"Connecting.", "Connecting..", "Connecting...",
                                                        "Connecting....", "Connecting....."};
inline constexpr std::string_view kStatusConnected = "Connected Successfully!!!";
inline constexpr std::string_view kStatusNotDetected = "Not Detected Device!";
inline constexpr std::string_view kStatusDisconnected = "Disconnected!!! Check the Cable Connection";
// The firmware update has been written and the unit started its new application.
inline constexpr std::string_view kStatusCompleted = "Firmware Download Completed!!!";
// Every restart text starts with this word.
inline constexpr std::string_view kStatusRebootingPrefix = "Rebooting";

}  // namespace cv
