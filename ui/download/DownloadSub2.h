#pragma once
// The second page of the download wizard: the firmware in the unit beside the firmware file
// chosen (opened from disk, or fetched from the download server with Auto Update), and the hand
// over of the file's image, version and release date to the engine. The page owns the image the
// engine streams, and keeps it unchanged from the moment the transfer has been asked for.
#include <QCheckBox>
#include <QLabel>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <functional>
#include <memory>
#include <string>

#include "gui/GuiContext.h"
#include "gui/NewWizPage.h"
#include "files/FirmwareFile.h"
#include "ui/download/AutoUpdateFetch.h"

namespace cv::gui {

class CDownloadSub2 : public CNewWizPage {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 133;
  static constexpr int kTitleId = 1004;
  static constexpr int kUnitDeviceId = 1011;
  static constexpr int kUnitVersionId = 1012;
  static constexpr int kUnitDateId = 1013;
  static constexpr int kPathId = 1009;
  static constexpr int kOpenId = 1010;
  static constexpr int kAutoUpdateId = 1027;
  static constexpr int kFetchStatusId = 1017;
  static constexpr int kFileDeviceId = 1014;
  static constexpr int kFileVersionId = 1015;
  static constexpr int kFileDateId = 1016;
  // How the file's version stands to the unit's: "(newer)", "(the same)", "(older)".
  static constexpr int kVersionOrderId = 1019;

  static constexpr unsigned kAutoUpdateTimer = 1;
  static constexpr unsigned kAutoUpdateFirstMs = 100;
  static constexpr unsigned kAutoUpdateRetryMs = 10000;

  static constexpr const char* kFileNotFound = "File Not found";
  static constexpr const char* kModelQuestionTitle = "Firmware Download Wizard";
  static constexpr const char* kFlashAnyway = "Flash Anyway";
  static constexpr const char* kDoNotFlash = "Don't Flash";
  static constexpr const char* kSameVersionQuestion =
      QT_TR_NOOP("The unit already runs firmware version %1.\n\nFlash the same version into the unit again?");
  static constexpr const char* kOlderVersionQuestion =
      QT_TR_NOOP("The firmware file holds version %1, older than the unit's version %2.\n\n"
                 "Flash the older version into the unit?");

  struct Ui {
    QLineEdit* unitDevice;
    QLineEdit* unitVersion;
    QLineEdit* unitDate;
    QLineEdit* path;
    QPushButton* open;
    QCheckBox* autoUpdate;
    QLineEdit* fetchStatus;
    QLineEdit* fileDevice;
    QLineEdit* fileVersion;
    QLineEdit* fileDate;
    QLabel* versionOrder;
  };
  static const DialogTemplate& Template();
  static Ui Bind(const CControlMap& map);

  explicit CDownloadSub2(CGuiContext& context);
  ~CDownloadSub2() override;

  // The image held (what the engine streams); its size for the progress page.
  long ImageBytes() const { return static_cast<long>(m_image.Size()); }
  // The file dialog of "Open" and the model question, while they are open.
  QFileDialog* FileDialog() const { return m_fileDialog; }
  QMessageBox* ModelQuestion() const { return m_modelQuestion; }
  QMessageBox* VersionQuestion() const { return m_versionQuestion; }

  // How a firmware file is read: ReadFirmwareFile unless replaced (tests hand in a reader that
  // takes its time). It runs on a thread of its own, never on the UI thread.
  using FileReader = std::function<FirmwareReadResult(const std::string& path)>;
  void SetFileReader(FileReader reader) { m_reader = std::move(reader); }
  // How Auto Update fetches the file: from the download server unless replaced (tests).
  void SetFirmwareFetch(CAutoUpdateFetch::FetchFn fetch) { m_fetch.SetFetch(std::move(fetch)); }
  bool Fetching() const { return m_fetch.Running(); }
  // A file read under way (its result not shown yet).
  bool Reading() const { return m_read != nullptr; }

  // Asks before going on with a file made for another model than the unit's.
  int OnNext() override;
  void OnPageEnter() override;
  void OnPageDestroy() override;

 protected:
  void OnBindControls(const CControlMap& map) override { m_ui = Bind(map); }
  void OnInitDialog() override;
  void OnEngineMessage(const Message& msg) override;

 private:
  // Starts reading a file from disk off the UI thread (a FIFO, a device or a hung mount must not
  // freeze the window); its result comes back as UM_FILE_READ. remember: the path goes into the
  // settings file once the file proves usable.
  void LoadFile(const std::string& path, bool remember);
  void OnFileRead();
  // Makes a file read the one held; true when it is. Reports why not otherwise.
  bool TakeFile(const std::string& path, FirmwareReadResult file);
  // Makes the header and image the ones held, shows them and hands them to the engine.
  void TakeFirmware(const FirmwareHeader& header, FirmwareImage image, const QString& shownPath);
  void OnOpen();
  void OnFileChosen(const QString& path);
  void OnAutoUpdateClicked(bool checked);
  void OnAutoUpdateTick();
  void OnDownloadDone(const FirmwareDownload& download);
  void ShowFetchStatus(const QString& text);
  void RefreshControls();
  // Marks the file as newer, the same or older than the unit's firmware.
  void ShowVersionOrder();
  // Asks before flashing the unit's own version or an older one over it; true to go on now.
  bool VersionAgreed();
  // True once the transfer has been asked for: the image and its texts are then fixed.
  bool Frozen() const;

  CGuiContext& m_context;
  Ui m_ui{};
  FirmwareHeader m_header{};
  FirmwareImage m_image;
  // The engine keeps pointers to these two for the texts it writes after the transfer.
  char m_version[5] = {};
  char m_releaseDate[11] = {};
  std::string m_deviceName;
  std::string m_unitName;
  // The unit's values have all been read for this page (the release date comes last).
  bool m_unitRead = false;
  bool m_downloaded = false;
  bool m_autoUpdateOn = false;
  // The unit and file names the user agreed to flash despite the models differing.
  std::string m_modelAgreed;
  // The application version the unit reported for this page, and the pair of versions the user
  // agreed to flash although the file is not newer.
  std::string m_unitVersion;
  std::string m_versionAgreed;
  CAutoUpdateFetch m_fetch;
  struct FileRead;
  FileReader m_reader;
  std::shared_ptr<FileRead> m_read;  // the read whose result the page waits for
  QPointer<QFileDialog> m_fileDialog;
  QPointer<QMessageBox> m_modelQuestion;
  QPointer<QMessageBox> m_versionQuestion;
};

}  // namespace cv::gui
