#pragma once
// The main window: three picture buttons (Firmware Download, Setup, Support). Each wizard is
// built fresh when its button is pressed, runs modally over this window and is destroyed when it
// ends, so every run starts from a clean engine. The about box is on the context menu and F1.
#include <QDialog>
#include <QPointer>

#include "gui/DialogTemplate.h"
#include "gui/GuiContext.h"

namespace cv::gui {

class CPictureButton;

class CZNManagerDlg final : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kDownloadButton = 1000;
  static constexpr int kSetupButton = 1001;
  static constexpr int kSupportButton = 1002;

  explicit CZNManagerDlg(CGuiContext& context, QWidget* parent = nullptr);

  CPictureButton* PictureButton(int id) const;
  // The wizard or dialog running over the main window, if any.
  QDialog* RunningDialog() const { return m_running; }

  void OpenDownloadWizard();
  void OpenSetupWizard();
  void OpenSupport();
  void OpenAbout();

 protected:
  void contextMenuEvent(QContextMenuEvent* event) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void RunModal(QDialog* dialog);

  CGuiContext& m_context;
  CDialogUnits m_units;
  QPointer<QDialog> m_running;
};

}  // namespace cv::gui
