/*
 * Shows which settings of the unit differ from a file and lets the user choose whether the unit
 * name and network settings are also written. The constructor fills the log with one line per
 * change. It enables each optional checkbox only when some change key starts with that checkbox's
 * prefix.
 */
#include "ui/setup/SettingsChangesDlg.h"

#include <algorithm>

namespace cv::gui {
namespace {

constexpr ControlSpec kControls[] = {
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "These settings of the unit differ from the file:"), 7, 7, 266, 8,
     CSettingsChangesDlg::kListId},
    {CSettingsChangesDlg::kListId, Ctl::kLog, "", 7, 18, 266, 120},
    {CSettingsChangesDlg::kWithNameId, Ctl::kCheck, QT_TRANSLATE_NOOP("Window", "Write the unit name"), 7, 144, 266, 10},
    {CSettingsChangesDlg::kWithNetworkId, Ctl::kCheck,
     QT_TRANSLATE_NOOP("Window", "Write the network settings (the unit restarts)"), 7, 157, 266, 10},
    {0, Ctl::kLabel, QT_TRANSLATE_NOOP("Window", "Write the differences to the unit?"), 7, 174, 266, 8},
    {CSettingsChangesDlg::kOkay, Ctl::kDefaultButton, QT_TRANSLATE_NOOP("Window", "Okay"), 160, 188, 50, 14},
    {CSettingsChangesDlg::kCancel, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Cancel"), 223, 188, 50, 14},
};
constexpr DialogTemplate kTemplate{190, QT_TRANSLATE_NOOP("Window", "Load Settings"), 280, 209, kControls};

// Matches by key prefix. "network." covers every key under network, while "unitName" also matches
// any longer key beginning with that word.
bool Any(const std::vector<SettingChange>& changes, std::string_view prefix) {
  return std::any_of(changes.begin(), changes.end(),
                     [prefix](const SettingChange& c) { return c.key.starts_with(prefix); });
}

}  // namespace

CSettingsChangesDlg::CSettingsChangesDlg(const std::vector<SettingChange>& changes, QWidget* parent)
    : CTemplateDialog(kTemplate, parent),
      m_list(m_controls.Bind<QPlainTextEdit>(kListId)),
      m_withName(m_controls.Bind<QCheckBox>(kWithNameId)),
      m_withNetwork(m_controls.Bind<QCheckBox>(kWithNetworkId)) {
  QStringList lines;
  for (const SettingChange& c : changes) {
    // Each line gives the label, then the unit's value, then the file's value, such as "Baud: unit
    // 9600bps, file 19200bps".
    lines << tr("%1: unit %2, file %3")
                 .arg(QString::fromStdString(c.label), QString::fromStdString(c.from), QString::fromStdString(c.to));
  }
  m_list->setPlainText(lines.join(QLatin1Char('\n')));
  // Offered only when the file would change them; never ticked beforehand.
  m_withName->setEnabled(Any(changes, "unitName"));
  m_withNetwork->setEnabled(Any(changes, "network."));
}

}  // namespace cv::gui
