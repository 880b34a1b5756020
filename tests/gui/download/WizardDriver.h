#pragma once
// Drives a Firmware Download wizard the way a user does: it presses the frame's buttons, picks
// from the pages' controls and reads what they show. Header-only, so the screenshot program
// can use it too.
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <string>

#include "support/GuiHarness.h"
#include "ui/download/DownloadMain.h"
#include "ui/download/DownloadSub1.h"
#include "ui/download/DownloadSub2.h"
#include "ui/download/DownloadSub3.h"
#include "ui/download/DownloadWizard.h"

namespace cv::test {

// Points the download server at a loopback port where nothing answers, so no test ever reaches
// out of the machine, and keeps Auto Update off unless a test turns it on.
inline void QuietSettings(CGuiHarness& h, bool autoUpdate = false) {
  h.Context().firmwareServer = "http://127.0.0.1:9";
  SettingsRecord record = h.Context().settings.Read();
  record.autoUpdate = autoUpdate ? 1 : 0;
  h.Context().settings.Write(record);
}

class CWizardDriver {
 public:
  // Builds the wizard as the main window does and shows it.
  explicit CWizardDriver(CGuiHarness& h) : frame(gui::MakeDownloadWizard(h.Context(), nullptr)) {
    frame->setAttribute(Qt::WA_DeleteOnClose);
    frame->open();
  }
  // A wizard someone else opened (the main window); not deleted by the driver.
  explicit CWizardDriver(gui::CDownloadMain* opened) : frame(opened), m_owned(false) {}
  ~CWizardDriver() {
    if (m_owned) delete frame.data();
  }
  CWizardDriver(const CWizardDriver&) = delete;
  CWizardDriver& operator=(const CWizardDriver&) = delete;

  gui::CDownloadSub1* Page1() const { return Page<gui::CDownloadSub1>(0); }
  gui::CDownloadSub2* Page2() const { return Page<gui::CDownloadSub2>(1); }
  gui::CDownloadSub3* Page3() const { return Page<gui::CDownloadSub3>(2); }

  QPushButton* Button(int id) const { return frame ? frame->Button(id) : nullptr; }
  bool Enabled(int id) const { return Button(id) && Button(id)->isEnabled(); }
  void Press(int id) const {
    if (QPushButton* b = Button(id)) QTest::mouseClick(b, Qt::LeftButton);
  }
  QString Status() const { return frame ? frame->StatusText() : QString(); }

  // Waits until the engine lets the user on, then presses Next.
  bool NextWhenReady(int timeoutMs = 30000) const {
    if (!WaitFor([this] { return Enabled(gui::CNewWizDialog::kNextId); }, timeoutMs)) return false;
    Press(gui::CNewWizDialog::kNextId);
    return true;
  }

  // Page 2's "Open", then the file typed into the file dialog's name field and accepted.
  bool OpenFile(const std::string& path) const {
    auto* open = Page2()->Controls().Bind<QPushButton>(gui::CDownloadSub2::kOpenId);
    if (!open) return false;
    QTest::mouseClick(open, Qt::LeftButton);
    QFileDialog* dialog = nullptr;
    if (!WaitFor([&] { return (dialog = Page2()->FileDialog()) != nullptr && dialog->isVisible(); })) return false;
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
    if (!name || !buttons || !buttons->button(QDialogButtonBox::Open)) return false;
    // Pasted into the name field (its completer swallows typed keys on this platform), then the
    // dialog's own button.
    name->setText(QString::fromStdString(path));
    QTest::mouseClick(buttons->button(QDialogButtonBox::Open), Qt::LeftButton);
    return WaitFor([this] { return Page2()->FileDialog() == nullptr; });
  }

  QString Log() const { return TextOf(Page3()->Controls().Bind<QPlainTextEdit>(gui::CDownloadSub3::kLogId)); }

  QPointer<gui::CDownloadMain> frame;

 private:
  bool m_owned = true;

  template <class T>
  T* Page(std::size_t index) const {
    if (!frame || frame->Pages().size() <= index) return nullptr;
    return dynamic_cast<T*>(frame->Pages()[index]);
  }
};

}  // namespace cv::test
