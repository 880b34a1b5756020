#include "ui/common/QuestDlg.h"

namespace cv::gui {
namespace {

constexpr ControlSpec kQuestControls[] = {
    {0, Ctl::kLabelCenter, "Are you sure to set default?", 7, 14, 175, 8},
    {CQuestDlg::kOkay, Ctl::kDefaultButton, "Okay", 27, 36, 50, 14},
    {CQuestDlg::kCancel, Ctl::kButton, "Cancel", 116, 36, 50, 14},
};
constexpr DialogTemplate kQuestTemplate{170, "Default Setting", 189, 57, kQuestControls};

}  // namespace

CQuestDlg::CQuestDlg(QWidget* parent) : CTemplateDialog(kQuestTemplate, parent) {}

}  // namespace cv::gui
