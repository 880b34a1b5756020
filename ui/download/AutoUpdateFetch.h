#pragma once
// One fetch of the newest firmware file of a model, run on a worker thread so that the page
// never freezes while the server is slow. Status texts and the outcome are handed to the UI
// thread (queued to the context object); after Cancel, or once the fetcher is gone, nothing more
// is delivered.
#include <QObject>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "files/FirmwareFetch.h"

namespace cv::gui {

class CAutoUpdateFetch {
 public:
  using StatusFn = std::function<void(const QString& text)>;
  using DoneFn = std::function<void(const FirmwareDownload& download)>;

  // context: the UI-thread object the callbacks run on; it outlives this fetcher.
  explicit CAutoUpdateFetch(QObject& context) : m_context(context) {}
  // Cancels a running fetch and waits for its thread.
  ~CAutoUpdateFetch() { Cancel(); }
  CAutoUpdateFetch(const CAutoUpdateFetch&) = delete;
  CAutoUpdateFetch& operator=(const CAutoUpdateFetch&) = delete;

  // Starts fetching the model's file from server (caFile: trusted certificates, empty for the
  // system's). Ignored while a fetch runs. status and done run on the UI thread.
  void Start(const std::string& server, const std::string& caFile, const FirmwareModel& model, StatusFn status,
             DoneFn done);
  // Stops a running fetch (the server is given up within about a second) and waits for its
  // thread; its callbacks are not called any more.
  void Cancel();
  bool Running() const { return m_thread.joinable(); }

 private:
  QObject& m_context;
  std::thread m_thread;
  std::unique_ptr<CWebGrab> m_grab;
  // Cleared when the fetch is cancelled or has been delivered; queued callbacks check it.
  std::shared_ptr<std::atomic<bool>> m_live;
};

}  // namespace cv::gui
