#pragma once
// "Load Settings": what writing a settings file would change on the unit, one setting a line,
// asked before anything is written. The unit name and the network settings are offered
// unticked: one file may be loaded into many units without giving two units one address.
#include <QCheckBox>
#include <QPlainTextEdit>
#include <vector>

#include "gui/TemplateDialog.h"
#include "protocol/settings/SettingsDocument.h"

namespace cv::gui {

// Ends with 1 for "Okay", 2 for "Cancel" and for the close box; the caller acts only on 1.
class CSettingsChangesDlg final : public CTemplateDialog {
  Q_OBJECT

 public:
  static constexpr int kOkay = 1;
  static constexpr int kCancel = 2;
  static constexpr int kListId = 1001;
  static constexpr int kWithNameId = 1002;
  static constexpr int kWithNetworkId = 1003;

  CSettingsChangesDlg(const std::vector<SettingChange>& changes, QWidget* parent);

  bool WithName() const { return m_withName->isChecked(); }
  bool WithNetwork() const { return m_withNetwork->isChecked(); }

 protected:
  void reject() override { done(kCancel); }

 private:
  QPlainTextEdit* m_list;
  QCheckBox* m_withName;
  QCheckBox* m_withNetwork;
};

}  // namespace cv::gui
