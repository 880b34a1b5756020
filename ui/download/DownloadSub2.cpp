#include "ui/download/DownloadSub2.h"

#include <QFile>
#include <algorithm>
#include <mutex>
#include <thread>
#include <cstring>

#include "gui/NewWizDialog.h"
#include "msg/MessageBox.h"
#include "msg/Messages.h"
#include "ui/common/UnitText.h"
#include "ui/download/AskBox.h"
#include "protocol/firmware/FirmwareVersion.h"
#include "ui/download/DownloadMain.h"

namespace cv::gui {
namespace {

using Page = CDownloadSub2;

constexpr ControlSpec kControls[] = {
    {0, Ctl::kPicture, ":/art/page-file.svg", 4, 8, 72, 182},
    {Page::kTitleId, Ctl::kTitle, QT_TRANSLATE_NOOP("Window", "Step2 : Firmware File Open"), 84, 4, 216, 14},
    {0, Ctl::kGroup, QT_TRANSLATE_NOOP("Window", "Current Device Firmware Info"), 84, 20, 216, 56},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Device Name:"), 92, 33, 0, 0, Page::kUnitDeviceId},
    {Page::kUnitDeviceId, Ctl::kDisplay, "", 162, 31, 130, 12},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Firmware Version:"), 92, 47, 0, 0, Page::kUnitVersionId},
    {Page::kUnitVersionId, Ctl::kDisplay, "", 162, 45, 130, 12},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Released Date:"), 92, 61, 0, 0, Page::kUnitDateId},
    {Page::kUnitDateId, Ctl::kDisplay, "", 162, 59, 130, 12},
    {0, Ctl::kGroup, QT_TRANSLATE_NOOP("Window", "File Open"), 84, 80, 216, 50},
    {Page::kPathId, Ctl::kDisplay, "", 92, 93, 152, 12},
    {Page::kOpenId, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Open"), 250, 92, 42, 14},
    {Page::kAutoUpdateId, Ctl::kCheck, QT_TRANSLATE_NOOP("Window", "  Auto Update : "), 92, 112, 72, 10},
    {Page::kFetchStatusId, Ctl::kDisplay, "", 166, 111, 126, 12},
    {0, Ctl::kGroup, QT_TRANSLATE_NOOP("Window", "New Firmware Info"), 84, 134, 216, 58},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Device Name:"), 92, 147, 0, 0, Page::kFileDeviceId},
    {Page::kFileDeviceId, Ctl::kDisplay, QT_TRANSLATE_NOOP("Window", "NONE"), 162, 145, 130, 12},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Firmware Version:"), 92, 161, 0, 0, Page::kFileVersionId},
    {Page::kFileVersionId, Ctl::kDisplay, QT_TRANSLATE_NOOP("Window", "NONE"), 162, 159, 62, 12},
    {Page::kVersionOrderId, Ctl::kStatus, "", 228, 161, 64, 8},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Released Date:"), 92, 175, 0, 0, Page::kFileDateId},
    {Page::kFileDateId, Ctl::kDisplay, QT_TRANSLATE_NOOP("Window", "NONE"), 162, 173, 130, 12},
};
constexpr DialogTemplate kTemplate{Page::kTemplateId, "", 306, 198, kControls};

template <std::size_t N>
void CopyText(char (&field)[N], std::string_view text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

}  // namespace

const DialogTemplate& CDownloadSub2::Template() { return kTemplate; }

CDownloadSub2::Ui CDownloadSub2::Bind(const CControlMap& map) {
  return {map.Bind<QLineEdit>(kUnitDeviceId), map.Bind<QLineEdit>(kUnitVersionId), map.Bind<QLineEdit>(kUnitDateId),
          map.Bind<QLineEdit>(kPathId),       map.Bind<QPushButton>(kOpenId),      map.Bind<QCheckBox>(kAutoUpdateId),
          map.Bind<QLineEdit>(kFetchStatusId), map.Bind<QLineEdit>(kFileDeviceId), map.Bind<QLineEdit>(kFileVersionId),
          map.Bind<QLineEdit>(kFileDateId),    map.Bind<QLabel>(kVersionOrderId)};
}

CDownloadSub2::CDownloadSub2(CGuiContext& context) : CNewWizPage(kTemplate), m_context(context) {}

CDownloadSub2::~CDownloadSub2() { m_fetch.Cancel(); }

bool CDownloadSub2::Frozen() const {
  const auto* frame = qobject_cast<const CDownloadMain*>(Frame());
  return frame && frame->TransferRequested();
}

void CDownloadSub2::OnInitDialog() {
  m_ui.path->setAccessibleName(tr("Firmware file"));
  m_ui.fetchStatus->setAccessibleName(tr("Auto Update status"));
  m_ui.versionOrder->setAccessibleName(tr("Compared with the unit's firmware"));
  connect(m_ui.open, &QPushButton::clicked, this, [this] { OnOpen(); });
  connect(m_ui.autoUpdate, &QCheckBox::clicked, this, [this](bool on) { OnAutoUpdateClicked(on); });
  m_downloaded = false;

  const SettingsRecord record = m_context.settings.Read();
  m_autoUpdateOn = record.autoUpdate != 0;
  m_ui.autoUpdate->setChecked(m_autoUpdateOn);
  if (m_autoUpdateOn) {
    SetTimer(kAutoUpdateTimer, kAutoUpdateFirstMs);
  } else if (record.pathValid != 0) {
    LoadFile(std::string(record.FirmwarePath()), false);
  }
  Post(UM_REG_DOWNLOAD_PAGE2, Window());
}

void CDownloadSub2::OnPageEnter() { RefreshControls(); }

void CDownloadSub2::OnPageDestroy() {
  KillTimer(kAutoUpdateTimer);
  m_fetch.Cancel();
}

void CDownloadSub2::RefreshControls() {
  // Once the transfer has been asked for, the file held is the one being sent.
  const bool open = !Frozen();
  m_ui.open->setEnabled(open);
  m_ui.autoUpdate->setEnabled(open);
}

void CDownloadSub2::OnEngineMessage(const Message& msg) {
  switch (msg.id) {
    case WM_TIMER:
      if (msg.wParam == kAutoUpdateTimer) OnAutoUpdateTick();
      break;
    case UM_FILE_READ:
      OnFileRead();
      break;
    case UM_DEVICE_NAME:
      m_deviceName = ReplyText(msg.wParam);
      break;
    case UM_UNIT_NAME:
      m_unitName = ReplyText(msg.wParam);
      m_ui.unitDevice->setText(FromUnit(m_deviceName + ":" + m_unitName));
      break;
    case UM_FIRMWARE_VERSION:
      m_unitVersion = ReplyText(msg.wParam);
      m_ui.unitVersion->setText(VersionText(m_unitVersion));
      ShowVersionOrder();
      break;
    case UM_RELEASE_DATE:
      m_ui.unitDate->setText(FromUnit(ReplyText(msg.wParam)));
      m_unitRead = true;
      break;
    case UM_LINK_LOST:
      m_unitRead = false;
      m_unitVersion.clear();
      ShowVersionOrder();
      m_ui.unitDevice->setText(tr("DISCONNECTED"));
      m_ui.unitVersion->setText(tr("LOST"));
      m_ui.unitDate->setText(tr("SIGNAL"));
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------
// The file

// One read on its worker thread; the page and the worker share it, whichever ends last frees it.
struct CDownloadSub2::FileRead {
  std::string path;
  bool remember = false;
  std::mutex mutex;
  bool done = false;
  FirmwareReadResult result;
};

void CDownloadSub2::LoadFile(const std::string& path, bool remember) {
  if (Frozen()) return;
  auto read = std::make_shared<FileRead>();
  read->path = path;
  read->remember = remember;
  m_read = read;  // a read still under way is forgotten: its result is dropped when it comes
  FileReader reader = m_reader ? m_reader : FileReader(ReadFirmwareFile);
  IMessageLoop* loop = Loop();
  const WindowId window = Window();
  if (!loop) {
    // No message loop to answer through (a frame without an engine): nothing to show it in.
    read->result = reader(path);
    read->done = true;
    OnFileRead();
    return;
  }
  // The window id is never reused, so a page gone meanwhile simply gets no message.
  std::thread([read, reader = std::move(reader), loop, window] {
    FirmwareReadResult result = reader(read->path);
    {
      const std::lock_guard lock(read->mutex);
      read->result = std::move(result);
      read->done = true;
    }
    loop->Post(window, UM_FILE_READ);
  }).detach();
}

void CDownloadSub2::OnFileRead() {
  const std::shared_ptr<FileRead> read = m_read;
  if (!read) return;
  FirmwareReadResult file;
  {
    const std::lock_guard lock(read->mutex);
    if (!read->done) return;  // an earlier read's message
    file = std::move(read->result);
  }
  m_read.reset();
  if (!TakeFile(read->path, std::move(file)) || !read->remember) return;
  // Remembered only when it could be used, so the next run reopens a file that works.
  SettingsRecord record = m_context.settings.Read();
  if (record.SetFirmwarePath(read->path)) {
    record.pathValid = 1;
    m_context.settings.Write(record);
  }
}

bool CDownloadSub2::TakeFile(const std::string& path, FirmwareReadResult file) {
  if (Frozen()) return false;
  if (file.error == FirmwareReadError::kNotFound) {
    ShowMessageBox(kFileNotFound);
    return false;
  }
  // The reader refuses what cannot be sent as it is (a version or date holding brackets or
  // control characters included), with the reason.
  std::string refusal = file.reason;
  if (file.Ok() && file.image.Empty()) {
    // Nothing to send; keeping the previous image under this file's header would flash the wrong one.
    refusal = "The file holds no firmware image.";
  }
  if (!refusal.empty()) {
    ShowMessageBox(path + "\n\n" + refusal);
    return false;
  }
  TakeFirmware(file.header, std::move(file.image), QFile::decodeName(QByteArray::fromStdString(path)));
  return true;
}

void CDownloadSub2::TakeFirmware(const FirmwareHeader& header, FirmwareImage image, const QString& shownPath) {
  m_header = header;
  m_image = std::move(image);
  CopyText(m_version, header.Version());
  CopyText(m_releaseDate, header.ReleaseDate());
  m_modelAgreed.clear();
  m_versionAgreed.clear();
  m_ui.fileDevice->setText(FromUnit(header.DeviceName()));
  m_ui.fileVersion->setText(FromUnit(header.Version()));
  m_ui.fileDate->setText(FromUnit(header.ReleaseDate()));
  m_ui.path->setText(shownPath);
  ShowVersionOrder();
  Post(UM_FIRMWARE_IMAGE, static_cast<WParam>(m_image.Size()), reinterpret_cast<LParam>(m_image.Data()));
  Post(UM_SET_VERSION_TEXT, PassBuffer(m_version));
  Post(UM_SET_DATE_TEXT, PassBuffer(m_releaseDate));
}

void CDownloadSub2::OnOpen() {
  if (Frozen()) return;
  if (m_fileDialog) {
    m_fileDialog->raise();
    return;
  }
  m_fileDialog = new QFileDialog(this, tr("Open"), QString(), tr("Device Files (*.znf);;All Files (*)"));
  m_fileDialog->setOption(QFileDialog::DontUseNativeDialog);
  m_fileDialog->setAcceptMode(QFileDialog::AcceptOpen);
  m_fileDialog->setFileMode(QFileDialog::ExistingFile);
  m_fileDialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(m_fileDialog, &QFileDialog::fileSelected, this, [this](const QString& path) { OnFileChosen(path); });
  m_fileDialog->open();
}

void CDownloadSub2::OnFileChosen(const QString& path) {
  // The name as the file system has it, which need not be valid UTF-8.
  LoadFile(QFile::encodeName(path).toStdString(), true);
}

// ---------------------------------------------------------------------------------------------
// Auto Update

void CDownloadSub2::OnAutoUpdateClicked(bool checked) {
  SettingsRecord record = m_context.settings.Read();
  record.autoUpdate = checked ? 1 : 0;
  m_autoUpdateOn = checked;
  if (!m_downloaded && !Frozen()) {
    if (checked) {
      SetTimer(kAutoUpdateTimer, kAutoUpdateFirstMs);
    } else {
      KillTimer(kAutoUpdateTimer);
      m_fetch.Cancel();
    }
  }
  m_context.settings.Write(record);
}

void CDownloadSub2::OnAutoUpdateTick() {
  if (Frozen() || m_downloaded || !m_autoUpdateOn) {
    KillTimer(kAutoUpdateTimer);
    return;
  }
  if (m_fetch.Running()) return;
  // Until the engine has named the unit there is no model to fetch for; keep polling.
  const FirmwareModel* model = SelectFirmwareModel(m_deviceName + ":" + m_unitName);
  if (!model) return;
  KillTimer(kAutoUpdateTimer);
  m_fetch.Start(
      FirmwareServerAddress(m_context.firmwareServer), m_context.caFile, *model,
      [this](const QString& text) { ShowFetchStatus(text); },
      [this](const FirmwareDownload& download) { OnDownloadDone(download); });
}

void CDownloadSub2::OnDownloadDone(const FirmwareDownload& download) {
  if (Frozen()) return;
  if (download.Successful()) {
    TakeFirmware(download.header, download.image, QString::fromStdString(download.url));
    m_downloaded = true;
    ShowFetchStatus(QString::fromStdString(download.resultText));
    m_ui.fetchStatus->setToolTip(QString());
    return;
  }
  ShowFetchStatus(QString::fromStdString(download.resultText));
  // Why, for the user who points at it (the check refuses unsendable texts too).
  m_ui.fetchStatus->setToolTip(QString::fromStdString(download.detail));
  if (m_autoUpdateOn) SetTimer(kAutoUpdateTimer, kAutoUpdateRetryMs);
}

void CDownloadSub2::ShowFetchStatus(const QString& text) {
  m_ui.fetchStatus->setText(text);
  m_ui.fetchStatus->setCursorPosition(0);
}

// ---------------------------------------------------------------------------------------------
// Next

int CDownloadSub2::OnNext() {
  if (Frozen()) return 0;
  // The file being read is the one the user chose: nothing goes out before it is shown.
  if (m_read) return -1;
  // A second press of Next that lands here before the engine has read the unit for this page
  // would start the transfer unseen (and with no unit name to check the file against).
  if (!m_unitRead) return -1;
  const std::string fileName(m_header.DeviceName());
  if (SelectFirmwareModel(m_deviceName) == SelectFirmwareModel(fileName)) return VersionAgreed() ? 0 : -1;
  const std::string pair = m_deviceName + "\n" + fileName;
  if (pair == m_modelAgreed) return VersionAgreed() ? 0 : -1;
  if (m_modelQuestion) {
    m_modelQuestion->raise();
    return -1;
  }
  const QString text = tr("The firmware file is made for \"%1\", but the connected unit is \"%2\".\n\n"
                          "Flash this file into the unit anyway?")
                           .arg(FromUnit(fileName), FromUnit(m_deviceName));
  m_modelQuestion = AskAsync(this, tr(kModelQuestionTitle), text, tr(kFlashAnyway), tr(kDoNotFlash), [this, pair] {
                               m_modelAgreed = pair;
                               // The version question, if any, comes with this Next.
                               // Only if the engine still lets the user on (the unit may be gone).
                               const QPushButton* next = Frame()->Button(CNewWizDialog::kNextId);
                               if (next && next->isEnabled()) Frame()->Next();
                             });
  return -1;
}

}  // namespace cv::gui

namespace cv::gui {

// ---------------------------------------------------------------------------------------------
// The file's version beside the unit's

void CDownloadSub2::ShowVersionOrder() {
  const auto order = m_image.Empty() ? std::nullopt : CompareVersions(m_header.Version(), m_unitVersion);
  QString text;
  if (order == VersionOrder::kNewer) text = tr("(newer)");
  else if (order == VersionOrder::kSame) text = tr("(the same)");
  else if (order == VersionOrder::kOlder) text = tr("(older)");
  m_ui.versionOrder->setText(text);
}

bool CDownloadSub2::VersionAgreed() {
  // A unit found in its boot loader runs no application: whatever it reports, the update is
  // what brings it back, so it is not questioned.
  auto* frame = qobject_cast<CDownloadMain*>(Frame());
  if (!frame || !frame->Engine().SwitchedUnit()) return true;
  const std::string fileVersion(m_header.Version());
  const auto order = CompareVersions(fileVersion, m_unitVersion);
  if (!order || *order == VersionOrder::kNewer) return true;
  const std::string pair = fileVersion + "\n" + m_unitVersion;
  if (pair == m_versionAgreed) return true;
  if (m_versionQuestion) {
    m_versionQuestion->raise();
    return false;
  }
  const QString text = *order == VersionOrder::kSame
                           ? tr(kSameVersionQuestion).arg(FromUnit(m_unitVersion))
                           : tr(kOlderVersionQuestion).arg(FromUnit(fileVersion), FromUnit(m_unitVersion));
  m_versionQuestion = AskAsync(this, tr(kModelQuestionTitle), text, tr(kFlashAnyway), tr(kDoNotFlash), [this, pair] {
    m_versionAgreed = pair;
    const QPushButton* next = Frame()->Button(CNewWizDialog::kNextId);
    if (next && next->isEnabled()) Frame()->Next();
  });
  return false;
}

}  // namespace cv::gui
