/*
 * Builds the "Default Setting" question from a static template: a centered label and two buttons
 * whose control ids are the result codes.
 */
#include "ui/common/QuestDlg.h"

namespace cv::gui {
namespace {

constexpr ControlSpec kQuestControls[] = {
    {0, Ctl::kLabelCenter, QT_TRANSLATE_NOOP("Window", "Are you sure to set default?"), 7, 14, 175, 8},
    {CQuestDlg::kOkay, Ctl::kDefaultButton, QT_TRANSLATE_NOOP("Window", "Okay"), 27, 36, 50, 14},
    {CQuestDlg::kCancel, Ctl::kButton, QT_TRANSLATE_NOOP("Window", "Cancel"), 116, 36, 50, 14},
};
constexpr DialogTemplate kQuestTemplate{170, QT_TRANSLATE_NOOP("Window", "Default Setting"), 189, 57, kQuestControls};

}  // namespace

CQuestDlg::CQuestDlg(QWidget* parent) : CTemplateDialog(kQuestTemplate, parent) {}

}  // namespace cv::gui
