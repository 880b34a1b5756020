#pragma once
// Fixtures of the download wizard's end-to-end tests: firmware files on disk, the simulated unit
// on a pseudo-terminal or on loopback TCP port 23 (the port the download wizard always uses),
// and what the kernel and the process say about the links left open.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "files/FirmwareFile.h"
#include "sim/SimServer.h"
#include "support/GuiHarness.h"

namespace cv::test {

// A recognisable image: shifted or cut images show.
inline std::vector<std::uint8_t> TestImage(std::size_t size) {
  std::vector<std::uint8_t> image(size);
  for (std::size_t i = 0; i < size; ++i) image[i] = static_cast<std::uint8_t>((i * 89 + 5) ^ (i >> 8));
  return image;
}

// Whole 256-byte blocks, the last one completed with zero bytes, as the unit receives them.
inline std::vector<std::uint8_t> Padded(std::vector<std::uint8_t> bytes) {
  bytes.resize((bytes.size() + 255) / 256 * 256, 0);
  return bytes;
}

// Writes a .znf into the harness's folder and returns its path.
inline std::string WriteFirmware(const CGuiHarness& h, const std::string& name, const std::string& deviceName,
                                 const std::string& version, const std::string& date,
                                 const std::vector<std::uint8_t>& image) {
  const std::string path = (h.Dir() / name).string();
  std::string reason;
  EXPECT_TRUE(WriteFirmwareFile(path, deviceName, version, date, image, &reason)) << reason;
  return path;
}

// Writes raw bytes (a file bent the way a case needs).
inline std::string WriteBytes(const CGuiHarness& h, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  const std::string path = (h.Dir() / name).string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

// CR LF as the log control shows it.
inline std::string Shown(std::string text) {
  for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
  return text;
}

// The simulated unit on 127.0.0.1:23. Another test of this program may hold the port for a
// while; without the right to bind it (not root) the test cannot run here.
inline std::unique_ptr<CSimServer> StartUnitOnPort23(CSimUnit unit, SimServerOptions options, std::string* skip) {
  options.transport = SimServerOptions::Transport::kTcp;
  options.tcpPort = 23;
  auto server = std::make_unique<CSimServer>(options, std::move(unit));
  std::string error;
  for (int attempt = 0; attempt < 120; ++attempt) {
    if (server->Start(&error)) return server;
    if (error.find("Permission denied") != std::string::npos) {
      *skip = "binding 127.0.0.1:23 needs the right to use ports below 1024: " + error;
      return nullptr;
    }
    if (error.find("in use") == std::string::npos) break;
    WaitFor([] { return false; }, 500);
  }
  ADD_FAILURE() << "simulated unit on 127.0.0.1:23: " << error;
  return nullptr;
}

// TCP connections with the unit's port 23 on either end that are still up, from the kernel's
// table: the tool's side established, or the unit's side established or not yet closed by it.
inline int OpenConnectionsOnPort23() {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // header
  int open = 0;
  while (std::getline(table, line)) {
    char local[64] = {}, remote[64] = {};
    unsigned state = 0;
    if (std::sscanf(line.c_str(), "%*d: %63s %63s %x", local, remote, &state) != 3) continue;
    const std::string l(local), r(remote);
    const bool toolSide = r.size() > 5 && r.substr(r.size() - 5) == ":0017";
    const bool unitSide = l.size() > 5 && l.substr(l.size() - 5) == ":0017" && r.substr(r.size() - 5) != ":0000";
    const bool established = state == 0x01;
    const bool closeWait = state == 0x08;
    if ((toolSide && established) || (unitSide && (established || closeWait))) ++open;
  }
  return open;
}

// How many of this process's descriptors are open on the given device.
inline int DescriptorsOn(const std::string& device) {
  int count = 0;
  std::error_code error;
  const auto target = std::filesystem::canonical(device, error);
  if (error) return 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    const auto linked = std::filesystem::read_symlink(entry.path(), error);
    if (!error && linked == target) ++count;
  }
  return count;
}

}  // namespace cv::test
