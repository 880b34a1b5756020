#include "ui/download/AutoUpdateFetch.h"

#include <QMetaObject>

namespace cv::gui {

void CAutoUpdateFetch::Start(const std::string& server, const std::string& caFile, const FirmwareModel& model,
                             StatusFn status, DoneFn done) {
  if (Running()) return;
  m_grab = std::make_unique<CWebGrab>();
  if (!caFile.empty()) m_grab->SetCaFile(caFile);
  auto live = std::make_shared<std::atomic<bool>>(true);
  m_live = live;
  CWebGrab* grab = m_grab.get();
  QObject* context = &m_context;

  // Runs on the fetch thread: only the grabber, copies of the texts and queued calls.
  const StatusSink sink = [context, live, status](const std::string& text) {
    QMetaObject::invokeMethod(
        context, [live, status, shown = QString::fromStdString(text)] {
          if (live->load()) status(shown);
        },
        Qt::QueuedConnection);
  };
  m_thread = std::thread([this, context, live, grab, server, &model, sink, done = std::move(done)] {
    auto download = std::make_shared<FirmwareDownload>(FetchFirmware(*grab, server, model, sink));
    QMetaObject::invokeMethod(
        context, [this, live, download, done] {
          // Cancelled, or the fetcher is gone: `this` may not be used.
          if (!live->exchange(false)) return;
          if (m_thread.joinable()) m_thread.join();
          m_grab.reset();
          done(*download);
        },
        Qt::QueuedConnection);
  });
}

void CAutoUpdateFetch::Cancel() {
  if (m_live) m_live->store(false);
  if (m_grab) m_grab->Cancel();
  if (m_thread.joinable()) m_thread.join();
  m_grab.reset();
}

}  // namespace cv::gui
