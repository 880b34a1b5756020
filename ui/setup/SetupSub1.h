#pragma once
// The Device Setup wizard's first page: how the unit is attached (USB or TCP/IP), what the
// engine has learned about it (names, versions, release date, clock), renaming it and setting its
// clock from the PC's. The page sends nothing to the unit itself: it posts requests to the setup
// engine and shows the replies the engine hands back.
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>
#include <string>

#include "gui/GuiContext.h"
#include "gui/NewWizPage.h"
#include "protocol/Catalogue.h"
#include "ui/connection/ConnectionDialogSlot.h"

namespace cv::gui {

class CSetupSub1 final : public CNewWizPage {
  Q_OBJECT

 public:
  static constexpr int kTemplateId = 142;
  // Control ids.
  static constexpr int kTitleId = 1004;
  static constexpr int kPortId = 1005;
  static constexpr int kReconnectId = 1025;
  static constexpr int kDeviceNameId = 1011;
  static constexpr int kBootloaderId = 1014;
  static constexpr int kFirmwareId = 1012;
  static constexpr int kFpgaId = 1029;
  static constexpr int kReleaseDateId = 1013;
  static constexpr int kUpdateId = 1038;
  static constexpr int kClockId = 1015;
  static constexpr int kNewNameId = 1040;
  static constexpr int kApplyId = 1037;

  // Where "Update" takes the PC's local time from.
  using ClockSource = std::function<QDateTime()>;

  struct Ui {
    QLabel* title;
    QComboBox* port;
    QPushButton* reconnect;
    QLineEdit* deviceName;
    QLineEdit* bootloader;
    QLineEdit* firmware;
    QLineEdit* fpga;
    QLineEdit* releaseDate;
    QPushButton* update;
    QLineEdit* clock;
    QLineEdit* newName;
    QPushButton* apply;
  };
  static const DialogTemplate& Template();
  static Ui Bind(const CControlMap& map);

  explicit CSetupSub1(CGuiContext& context);

  // Replaces the PC's clock (tests hand in a fixed time).
  void SetClockSource(ClockSource source) { m_clock = std::move(source); }

 protected:
  void OnBindControls(const CControlMap& map) override { m_ui = Bind(map); }
  void OnInitDialog() override;
  void OnEngineMessage(const Message& msg) override;

 private:
  void OnPortChosen(int index);
  void OpenTcpIpDialog();
  void OnApply();
  void OnUpdate();
  static void ShowText(QLineEdit& box, const QString& text);
  void ShowNames() const;

  CGuiContext& m_context;
  Ui m_ui{};
  ClockSource m_clock;
  std::string m_deviceName;
  std::string m_unitName;
  // Handed to the engine with the requests, which reads them when it builds the command; kept
  // apart from the replies so that a reply arriving meanwhile cannot change what is sent.
  char m_newName[kUnitNameLength + 1] = {};
  char m_clockText[50] = {};
  CConnectionDialogSlot m_tcpDialog;
};

}  // namespace cv::gui
