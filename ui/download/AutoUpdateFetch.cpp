#include "ui/download/AutoUpdateFetch.h"

#include <QMetaObject>
#include <QObject>
#include <thread>

namespace cv::gui {

void CAutoUpdateFetch::Start(const std::string& server, const std::string& caFile, const FirmwareModel& model,
                             StatusFn status, DoneFn done) {
  if (Running()) return;
  auto grab = std::make_shared<CWebGrab>();
  if (!caFile.empty()) grab->SetCaFile(caFile);
  auto live = std::make_shared<std::atomic<bool>>(true);
  m_grab = grab;
  m_live = live;
  // Where the worker's results are queued: an object of the UI thread that lives as long as
  // the worker needs it (it goes with deleteLater once the worker lets go of it).
  std::shared_ptr<QObject> mailbox(new QObject, [](QObject* object) { object->deleteLater(); });
  FetchFn fetch = m_fetch ? m_fetch : [](CWebGrab& g, const std::string& s, const FirmwareModel& m, StatusSink sink) {
    return FetchFirmware(g, s, m, std::move(sink));
  };

  StatusSink sink = [mailbox, live, status = std::move(status)](const std::string& text) {
    QMetaObject::invokeMethod(
        mailbox.get(), [live, status, shown = QString::fromStdString(text)] {
          if (live->load()) status(shown);
        },
        Qt::QueuedConnection);
  };
  // Everything the worker touches is its own or shared: the fetcher may be gone when it ends.
  std::thread([grab, live, mailbox, server, model, fetch = std::move(fetch), sink = std::move(sink),
               done = std::move(done)] {
    auto download = std::make_shared<FirmwareDownload>(fetch(*grab, server, model, sink));
    QMetaObject::invokeMethod(
        mailbox.get(), [live, download, done] {
          if (live->exchange(false)) done(*download);
        },
        Qt::QueuedConnection);
  }).detach();
}

void CAutoUpdateFetch::Cancel() {
  if (m_live) m_live->store(false);
  if (m_grab) m_grab->Cancel();
  m_grab.reset();
  m_live.reset();
}

}  // namespace cv::gui
