/*
 * Defines the three output-voltage tabs, which share all their behaviour in COutputLevelTab and
 * differ only in the OutputTabMember table each passes to it. A table gives the tab's numeric
 * settings, three voltage label texts, the requests the tab posts (register, save one, save all),
 * the engine notifications it handles (tab selected, value, saved) and a closing flag.
 */
#include "ui/setup/SetupOutputTabs.h"

#include "msg/Messages.h"

namespace cv::gui {

const OutputTabMember CSetupIrTx::kMember{
    150, 50, 120, QT_TRANSLATE_NOOP("Window", "+5V"), QT_TRANSLATE_NOOP("Window", "+12V"), QT_TRANSLATE_NOOP("Window", "+12V"), 120,
    UM_REG_IR_TAB, UM_SAVE_IRO, UM_SAVE_IRO_ALL,
    UM_IR_TAB_SELECTED, UM_IRO_VALUE, UM_IRO_SAVED,
    true};

const OutputTabMember CSetupRsTx::kMember{
    151, 50, 120, QT_TRANSLATE_NOOP("Window", "+5V"), QT_TRANSLATE_NOOP("Window", "+12V"), QT_TRANSLATE_NOOP("Window", "+5V"), 50,
    UM_REG_RSTX_TAB, UM_SAVE_RSO, UM_SAVE_RSO_ALL,
    UM_RSTX_TAB_SELECTED, UM_RSO_VALUE, UM_RSO_SAVED,
    false};

const OutputTabMember CSetupTriggerTx::kMember{
    175, 33, 120, QT_TRANSLATE_NOOP("Window", "+3.3V"), QT_TRANSLATE_NOOP("Window", "+12V"), QT_TRANSLATE_NOOP("Window", "+12V"), 120,
    UM_REG_TRIGGER_TAB, UM_SAVE_TRO, UM_SAVE_TRO_ALL,
    UM_TRIGGER_TAB_SELECTED, UM_TRO_VALUE, UM_TRO_SAVED,
    true};

// Each constructor passes its own class's table; the tables are namespace-scope statics defined
// above, so they exist before any tab is built.
CSetupIrTx::CSetupIrTx(CGuiContext& context) : COutputLevelTab(kMember, context) {}
CSetupRsTx::CSetupRsTx(CGuiContext& context) : COutputLevelTab(kMember, context) {}
CSetupTriggerTx::CSetupTriggerTx(CGuiContext& context) : COutputLevelTab(kMember, context) {}

}  // namespace cv::gui
