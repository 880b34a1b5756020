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

#include "gui/AccessibleControls.h"
#include "gui/GuiContext.h"
#include "gui/NewWizPage.h"
#include "protocol/Catalogue.h"
#include "ui/common/NoUnitHint.h"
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
  // Where the unit answered and how, or why none answers.
  static constexpr int kPlaceId = 1041;
  static constexpr int kModeId = 1042;
  static constexpr int kHintId = 1043;
  static constexpr int kDetailsId = 1044;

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
  struct FindingUi {
    CStatusLine* place;
    CStatusLine* mode;
    CStatusLine* hint;
    QPushButton* details;
  };
  static const DialogTemplate& Template();
  static Ui Bind(const CControlMap& map);
  static FindingUi BindFinding(const CControlMap& map) {
    return {map.Bind<CStatusLine>(kPlaceId), map.Bind<CStatusLine>(kModeId), map.Bind<CStatusLine>(kHintId),
            map.Bind<QPushButton>(kDetailsId)};
  }

  explicit CSetupSub1(CGuiContext& context);

  // Replaces the PC's clock (tests hand in a fixed time).
  void SetClockSource(ClockSource source) { m_clock = std::move(source); }
  // The hint shown when no unit answers (null before the page is initialised).
  CNoUnitHint* Hint() const { return m_hint; }

 protected:
  void OnBindControls(const CControlMap& map) override {
    m_ui = Bind(map);
    m_finding = BindFinding(map);
  }
  void OnInitDialog() override;
  void OnEngineMessage(const Message& msg) override;

 private:
  void OnPortChosen(int index);
  void OpenTcpIpDialog();
  void OnApply();
  void OnUpdate();
  static void ShowText(QLineEdit& box, const QString& text);
  void ShowNames() const;
  bool OnFindingMessage(const Message& msg);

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
  FindingUi m_finding{};
  CNoUnitHint* m_hint = nullptr;
};

}  // namespace cv::gui
