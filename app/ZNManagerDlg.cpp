/*
 * Builds the main window by hand rather than from a template. Three picture buttons are placed in
 * dialog units, and each click is dispatched on the button's id to open a wizard or the support
 * sheet; F1 or the context menu opens the about box. Every opened dialog goes through RunModal,
 * which records it in the guarded pointer m_running. While that pointer is set no other dialog
 * opens, and closing the main window is first offered to the running dialog.
 */
#include "app/ZNManagerDlg.h"

#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>

#include "ProgramVersion.h"
#include "gui/Artwork.h"
#include "gui/PictureButton.h"
#include "app/SmallDialogs.h"
#include "ui/download/DownloadWizard.h"
#include "ui/setup/SetupWizard.h"

namespace cv::gui {
namespace {

// A picture button's id, caption, two artwork paths and its rectangle in dialog units.
struct ButtonSpec {
  int id;
  const char* caption;
  const char* normal;
  const char* pressed;
  int x, y, w, h;
};

constexpr ButtonSpec kButtons[] = {
    {CZNManagerDlg::kDownloadButton, QT_TRANSLATE_NOOP("cv::gui::CZNManagerDlg", "Firmware Download"), ":/art/button-download.svg",
     ":/art/button-download-pressed.svg", 7, 7, 239, 41},
    {CZNManagerDlg::kSetupButton, QT_TRANSLATE_NOOP("cv::gui::CZNManagerDlg", "Setup"), ":/art/button-setup.svg", ":/art/button-setup-pressed.svg", 7, 56, 239, 41},
    {CZNManagerDlg::kSupportButton, QT_TRANSLATE_NOOP("cv::gui::CZNManagerDlg", "Support"), ":/art/button-support.svg", ":/art/button-support-pressed.svg", 7,
     105, 239, 41},
};

constexpr const char* kAboutItem = QT_TRANSLATE_NOOP("cv::gui::CZNManagerDlg", "&About ZNManager...");

}  // namespace

CZNManagerDlg::CZNManagerDlg(CGuiContext& context, QWidget* parent)
    : QDialog(parent), m_context(context), m_units(DialogFont()) {
  setWindowTitle(tr("Corvane Device Manager Ver%1").arg(QString::fromUtf8(kProgramVersion)));
  setWindowIcon(AppIcon());
  // No maximize button, matching the fixed size set below.
  setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  setFont(DialogFont());
  // 253 by 153 dialog units, converted with the dialog font's metrics, so the window scales with
  // that font.
  setFixedSize(m_units.Size(253, 153));
  MakeWhite(*this);
  for (const ButtonSpec& control : kButtons) {
    auto* button = new CPictureButton(tr(control.caption), QString::fromUtf8(control.normal),
                                      QString::fromUtf8(control.pressed), this);
    // The object name is how PictureButton() finds the button again.
    button->setObjectName(QStringLiteral("ctl%1").arg(control.id));
    button->setGeometry(m_units.Rect(control.x, control.y, control.w, control.h));
    // The id is captured by value, so each button's lambda opens only its own dialog.
    connect(button, &QAbstractButton::clicked, this, [this, id = control.id] {
      if (id == kDownloadButton) OpenDownloadWizard();
      if (id == kSetupButton) OpenSetupWizard();
      if (id == kSupportButton) OpenSupport();
    });
  }
  auto* about = new QShortcut(QKeySequence(Qt::Key_F1), this);
  connect(about, &QShortcut::activated, this, [this] { OpenAbout(); });
}

CPictureButton* CZNManagerDlg::PictureButton(int id) const {
  return findChild<CPictureButton*>(QStringLiteral("ctl%1").arg(id));
}

void CZNManagerDlg::RunModal(QDialog* dialog) {
  // Deleting on close clears the QPointer m_running, which is what lets the next dialog open.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::ApplicationModal);
  m_running = dialog;
  // open() returns at once, so the main window's own event loop keeps running under the dialog.
  dialog->open();
}

// At most one wizard or sheet runs over the main window.
void CZNManagerDlg::OpenDownloadWizard() {
  if (!m_running) RunModal(MakeDownloadWizard(m_context, this));
}
void CZNManagerDlg::OpenSetupWizard() {
  if (!m_running) RunModal(MakeSetupWizard(m_context, this));
}
void CZNManagerDlg::OpenSupport() {
  if (!m_running) RunModal(new CSupportDlg(this));
}
void CZNManagerDlg::OpenAbout() {
  if (!m_running) RunModal(new CAboutDlg(this));
}

void CZNManagerDlg::contextMenuEvent(QContextMenuEvent* event) {
  QMenu menu(this);
  QAction* about = menu.addAction(tr(kAboutItem));
  about->setShortcut(QKeySequence(Qt::Key_F1));
  // Shown but disabled while a dialog runs, since OpenAbout would ignore it then.
  about->setEnabled(!m_running);
  if (menu.exec(event->globalPos()) == about) OpenAbout();
}

void CZNManagerDlg::closeEvent(QCloseEvent* event) {
  // A running wizard decides for itself whether it may end (a transfer asks first).
  if (m_running) {
    // reject() may end the dialog or be refused; the checks after it tell which.
    m_running->reject();
    // m_running may already be null if the dialog was deleted. A dialog that is still visible
    // refused to end, so the main window stays open.
    if (m_running && m_running->isVisible()) {
      event->ignore();
      return;
    }
  }
  QDialog::closeEvent(event);
}

}  // namespace cv::gui
