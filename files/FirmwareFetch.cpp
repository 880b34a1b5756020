/*
 * Resolves the download server address, builds the model's file URL from it with libcurl's parser,
 * fetches the file through a CWebGrab the caller has set up, and checks the bytes with
 * ParseFirmware. Every result is a FirmwareDownload whose resultText matches its enum value. A
 * fetched file that fails the check is reported as not found, while an unusable address or a
 * failed transfer is reported as unsuccessful.
 */
#include "files/FirmwareFetch.h"

#include <curl/curl.h>

#include <cstdlib>
#include <memory>

#include "files/CurlUrl.h"

namespace cv {
namespace {


// True only when the part is present and non-empty. The text is freed on every path; curl_free
// accepts null.
bool HasPart(CURLU* url, CURLUPart part) {
  char* text = nullptr;
  const bool present = curl_url_get(url, part, &text, 0) == CURLUE_OK && text && *text;
  curl_free(text);
  return present;
}


std::optional<std::string> Refuse(std::string* reason, std::string text) {
  if (reason) {
    *reason = std::move(text);
  }
  return std::nullopt;
}

// Only result, resultText and detail are set here; the header and image stay default until a
// success fills them.
FirmwareDownload Outcome(DownloadResult result, std::string detail) {
  FirmwareDownload download;
  download.result = result;
  download.detail = std::move(detail);
  switch (result) {
    case DownloadResult::kSuccessful:
      download.resultText = kDownloadSuccessful;
      break;
    case DownloadResult::kFileNotFound:
      download.resultText = kDownloadFileNotFound;
      break;
    case DownloadResult::kUnsuccessful:
      download.resultText = kDownloadUnsuccessful;
      break;
  }
  return download;
}

}  // namespace

// The first entry of the table whose search text appears in the name wins. For example, "ZN-CV3200
// B" holds no "CV3100", so it matches the second entry. The returned pointer is into the static
// table.
const FirmwareModel* SelectFirmwareModel(std::string_view deviceNameText) {
  for (const FirmwareModel& model : kFirmwareModels) {
    if (deviceNameText.find(model.searchText) != std::string_view::npos) {
      return &model;
    }
  }
  return nullptr;
}

// An empty environment variable counts as unset, so the fallback is the built-in default.
std::string FirmwareServerAddress(std::string_view configured) {
  if (!configured.empty()) {
    return std::string(configured);
  }
  const char* fromEnvironment = std::getenv(kFirmwareServerVariable);
  if (fromEnvironment && *fromEnvironment) {
    return fromEnvironment;
  }
  return std::string(kDefaultFirmwareServer);
}

std::optional<std::string> FirmwareUrl(std::string_view server, const FirmwareModel& model,
                                       std::string* reason) {
  std::string address(server.empty() ? kDefaultFirmwareServer : server);
  if (address.find("://") == std::string::npos) {
    address.insert(0, "https://");
  }
  CurlUrl url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) {
    return Refuse(reason, "Invalid download server address: " + address);
  }
  const std::string scheme = CurlUrlPart(url.get(), CURLUPART_SCHEME);
  // Any scheme other than http or https, for example ftp, is refused before the path is built.
  if (scheme != "http" && scheme != "https") {
    return Refuse(reason, "The download server must be an http or https address: " + address);
  }
  // Credentials, a query or a fragment would carry over into the final URL, so only a path prefix
  // may follow the host.
  if (HasPart(url.get(), CURLUPART_USER) || HasPart(url.get(), CURLUPART_PASSWORD) ||
      HasPart(url.get(), CURLUPART_QUERY) || HasPart(url.get(), CURLUPART_FRAGMENT)) {
    return Refuse(reason, "The download server address may name only a scheme, host, port and "
                          "path: " + address);
  }
  std::string path = CurlUrlPart(url.get(), CURLUPART_PATH);
  // Trailing slashes are dropped because every model path starts with one. A prefix "/mirror/"
  // gives "/mirror/downloads/zn-CV3100/ZN-CV3100.znf", and a bare "/" gives the model path alone.
  while (!path.empty() && path.back() == '/') {
    path.pop_back();
  }
  path += model.path;
  if (curl_url_set(url.get(), CURLUPART_PATH, path.c_str(), 0) != CURLUE_OK) {
    return Refuse(reason, "Invalid download server address: " + address);
  }
  // curl rebuilds the complete URL from its parts.
  return CurlUrlPart(url.get(), CURLUPART_URL);
}

FirmwareDownload CheckDownloadedFirmware(std::span<const std::uint8_t> bytes,
                                         const FirmwareModel& model) {
  if (bytes.empty()) {
    return Outcome(DownloadResult::kFileNotFound, "The server sent nothing");
  }
  FirmwareReadResult read = ParseFirmware(bytes);
  if (!read.Ok()) {
    return Outcome(DownloadResult::kFileNotFound, read.reason);
  }
  // ParseFirmware accepts a size of zero, but a download must hold at least one image byte.
  if (read.header.imageSize <= 0) {
    return Outcome(DownloadResult::kFileNotFound, "The file holds no image");
  }
  // The device name must match exactly; the substring match is used only to choose the model.
  if (read.header.DeviceName() != model.deviceName) {
    return Outcome(DownloadResult::kFileNotFound,
                   "The file is for \"" + std::string(read.header.DeviceName()) + "\", not \"" +
                       std::string(model.deviceName) + "\"");
  }
  FirmwareDownload download = Outcome(DownloadResult::kSuccessful, {});
  download.header = read.header;
  download.image = std::move(read.image);
  return download;
}

FirmwareDownload FetchFirmware(CWebGrab& grab, std::string_view server, const FirmwareModel& model,
                               StatusSink status) {
  std::string reason;
  const std::optional<std::string> url = FirmwareUrl(server, model, &reason);
  // The url field stays empty here because no address was ever built, and nothing is fetched.
  if (!url) {
    if (status) {
      status(reason);
    }
    return Outcome(DownloadResult::kUnsuccessful, reason);
  }
  std::vector<std::uint8_t> bytes;
  FirmwareDownload download;
  // A transport failure is reported with the grabber's own error text. The status sink moves into
  // the fetch.
  if (!grab.Fetch(*url, bytes, std::move(status))) {
    download = Outcome(DownloadResult::kUnsuccessful, grab.ErrorText());
  } else {
    download = CheckDownloadedFirmware(bytes, model);
    // The content decides, but the server's own status says best why it is not a firmware file.
    if (!download.Successful() && grab.StatusCode() >= 400) {
      download.detail = "the server answered HTTP " + std::to_string(grab.StatusCode());
    }
  }
  // Once the address was built it is recorded for every outcome, success or failure.
  download.url = *url;
  return download;
}

}  // namespace cv
