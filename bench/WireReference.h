#pragma once
// The smallest stop-and-wait client of the boot loader's block transfer: no message loop, no
// threads, one blocking read loop on the raw line. What it achieves is what the simulated unit
// allows, the yardstick for the tool's own transfer.
#include <cstdint>
#include <string>
#include <vector>

namespace cv::bench {

// Opens path (a pseudo-terminal's slave, raw) or, when tcpPort is not 0, 127.0.0.1:tcpPort;
// sends "(DownFW)", then the whole image. False with a reason on a wrong echo, an unexpected
// answer or a silence of 5 s.
bool RunReferenceTransfer(const std::string& path, std::uint16_t tcpPort, const std::vector<std::uint8_t>& image,
                          std::string* error);

}  // namespace cv::bench
