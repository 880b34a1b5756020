#pragma once
// One fetch of the newest firmware file of a model, run on a worker thread so that the page
// never freezes while the server is slow. Status texts and the outcome are handed to the UI
// thread; after Cancel, or once the fetcher is gone, nothing more is delivered.
//
// Cancel never waits for the worker: a fetch stuck where it cannot be interrupted (a name
// lookup that hangs) is left to finish on its own, with its own grabber, and its result is
// dropped.
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "files/FirmwareFetch.h"

namespace cv::gui {

class CAutoUpdateFetch {
 public:
  using StatusFn = std::function<void(const QString& text)>;
  using DoneFn = std::function<void(const FirmwareDownload& download)>;
  // How the file is fetched: FetchFirmware unless replaced (tests hand in one that hangs).
  using FetchFn = std::function<FirmwareDownload(CWebGrab& grab, const std::string& server,
                                                 const FirmwareModel& model, StatusSink status)>;

  CAutoUpdateFetch() = default;
  ~CAutoUpdateFetch() { Cancel(); }
  CAutoUpdateFetch(const CAutoUpdateFetch&) = delete;
  CAutoUpdateFetch& operator=(const CAutoUpdateFetch&) = delete;

  void SetFetch(FetchFn fetch) { m_fetch = std::move(fetch); }

  // Starts fetching the model's file from server (caFile: trusted certificates, empty for the
  // system's). Ignored while a fetch runs. status and done run on the UI thread.
  void Start(const std::string& server, const std::string& caFile, const FirmwareModel& model, StatusFn status,
             DoneFn done);
  // Stops a running fetch at once: the server is told to give up, and neither callback is
  // called any more.
  void Cancel();
  bool Running() const { return m_live && m_live->load(); }

 private:
  FetchFn m_fetch;
  std::shared_ptr<CWebGrab> m_grab;
  // Cleared when the fetch is cancelled or has been delivered; queued callbacks check it.
  std::shared_ptr<std::atomic<bool>> m_live;
};

}  // namespace cv::gui
