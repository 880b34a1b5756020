// "Save support log..." on the Device Setup wizard's unit page: the conversation of the run,
// saved where the user chooses, only when asked.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "support/GuiHarness.h"
#include "ui/setup/SetupMain.h"
#include "ui/setup/SetupSub1.h"
#include "ui/setup/SetupWizard.h"
#include "ui/common/SupportLogMenu.h"

namespace cv::test {
namespace {

// The wizard as the main window makes it (the run helper's own trace stays out of the way).
TEST(UnitPageSupportLog, SavesTheConversationWithTheUnitsIdentity) {
  CGuiHarness h;
  CSimUnit sim(SimModel::kCV3100);
  sim.SetUnitName("Foyer");
  auto unit = h.StartPtyUnit(std::move(sim));
  ASSERT_TRUE(unit);
  auto frame = std::unique_ptr<gui::CSetupMain>(gui::MakeSetupWizard(h.Context(), nullptr));
  frame->show();
  auto* page = static_cast<gui::CSetupSub1*>(frame->Pages().at(0));
  ASSERT_TRUE(WaitFor([&] {
    return frame->Button(gui::CNewWizDialog::kNextId)->isEnabled() &&
           !TextOf(page->Controls().Widget(gui::CSetupSub1::kClockId)).isEmpty();
  }));
  const std::string saved = (h.Dir() / "setup-log.txt").string();
  EXPECT_FALSE(std::filesystem::exists(saved));

  ASSERT_TRUE(ChooseFromContextMenu(page, QPoint(10, 5), gui::kSaveSupportLogText));
  auto* dialog = WaitForWindow<QFileDialog>(5000);
  ASSERT_NE(dialog, nullptr);
  EXPECT_NE(dialog->windowModality(), Qt::NonModal);
  auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  auto* buttons = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
  ASSERT_TRUE(name && buttons && buttons->button(QDialogButtonBox::Save));
  name->setText(QString::fromStdString(saved));
  QTest::mouseClick(buttons->button(QDialogButtonBox::Save), Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(saved); }, 5000));

  std::ifstream in(saved);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text.rfind("Program: cvmanager ", 0), 0u) << text;
  EXPECT_NE(text.find("Unit: ZN-CV3100 'Foyer', boot loader "), std::string::npos) << text;
  for (const char* line : {"> (ReadDN)", "< ZN-CV3100", "> (ReadUN)", "< Foyer", "> \\rGETRTC\\r"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  }
  // The frame's status line is there too.
  EXPECT_NE(text.find(" * Connected"), std::string::npos) << text;
}

}  // namespace
}  // namespace cv::test
