#pragma once
// Fetching the newest firmware file of a unit's model from the download server, and deciding
// whether what came back is that model's firmware.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "files/FirmwareFile.h"
#include "files/WebGrab.h"

namespace cv {

struct FirmwareModel {
  std::string_view searchText;  // looked for in the unit's device name text
  std::string_view path;        // on the download server
  std::string_view deviceName;  // the header of its file must name exactly this
};

inline constexpr FirmwareModel kFirmwareModels[] = {
    {"CV3100", "/downloads/zn-CV3100/ZN-CV3100.znf", "ZN-CV3100"},
    {"CV3200", "/downloads/zn-CV3200/ZN-CV3200.znf", "ZN-CV3200"},
};

// The first model whose text appears anywhere in the device name text ("CV3100" before
// "CV3200"); null while the unit's name is not known yet.
const FirmwareModel* SelectFirmwareModel(std::string_view deviceNameText);

// The download server: a scheme and host (and port, and a path prefix if the server needs one).
// https is used unless the address says http://.
inline constexpr std::string_view kDefaultFirmwareServer = "https://www.corvane.com";
inline constexpr const char* kFirmwareServerVariable = "CV_FIRMWARE_SERVER";

// The given address if not empty, else $CV_FIRMWARE_SERVER if set and not empty, else the
// default.
std::string FirmwareServerAddress(std::string_view configured = {});

// The full address of the model's file on the server; empty with *reason for an address that is
// not an http(s) server (user names, passwords, queries and fragments are refused too).
std::optional<std::string> FirmwareUrl(std::string_view server, const FirmwareModel& model,
                                       std::string* reason = nullptr);

inline constexpr std::string_view kDownloadSuccessful = "Download Successful";
inline constexpr std::string_view kDownloadFileNotFound = "The file was not found";
inline constexpr std::string_view kDownloadUnsuccessful = "Download Unsuccessful";

enum class DownloadResult { kSuccessful, kFileNotFound, kUnsuccessful };

struct FirmwareDownload {
  DownloadResult result = DownloadResult::kUnsuccessful;
  std::string resultText;  // one of the three texts above
  std::string detail;      // why, in English (empty on success)
  std::string url;         // the full address fetched
  FirmwareHeader header{};
  FirmwareImage image;

  bool Successful() const { return result == DownloadResult::kSuccessful; }
};

// The content check of a completed download: its header must name the model and announce a
// positive image size that the bytes really hold, or it is "The file was not found" (an HTML
// error page lands here too).
FirmwareDownload CheckDownloadedFirmware(std::span<const std::uint8_t> bytes,
                                         const FirmwareModel& model);

// Fetches and checks the model's file with a grabber the caller has configured (time-outs, CA
// file; Cancel() from another thread stops it). Blocks; run it on a worker thread.
FirmwareDownload FetchFirmware(CWebGrab& grab, std::string_view server, const FirmwareModel& model,
                               StatusSink status);

}  // namespace cv
