// Every window's table against the code that uses it: each template builds, its typed controls
// bind (a table that lost a control or changed its kind stops the program at once, naming the
// template and the id), and every caption fits its rectangle at the default font and at 1.25x
// and 1.5x its size.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <functional>
#include <memory>

#include "AllWindows.h"
#include "gui/CaptionFit.h"
#include "support/GuiHarness.h"

namespace cv::test {
namespace {

using gui::CControlMap;
using gui::DialogTemplate;

// The application font at a multiple of its size while it lives.
class CScaledFont {
 public:
  explicit CScaledFont(double scale) : m_saved(QApplication::font()) {
    QFont font = m_saved;
    font.setPointSizeF(m_saved.pointSizeF() * scale);
    QApplication::setFont(font);
  }
  ~CScaledFont() { QApplication::setFont(m_saved); }

 private:
  QFont m_saved;
};

std::string Cut(const QWidget& window) {
  std::string lines;
  for (const QString& line : gui::CutCaptions(window)) lines += "\n  " + line.toStdString();
  return lines;
}

class WindowTemplates : public ::testing::TestWithParam<double> {};

TEST_P(WindowTemplates, EveryWindowBindsItsControlsAndShowsEveryCaptionWhole) {
  CGuiHarness harness;
  const CScaledFont font(GetParam());
  for (const Child& child : Children()) {
    QWidget page;
    const gui::CDialogUnits units(gui::DialogFont());
    const CControlMap map = gui::BuildControls(page, child.tmpl(), units);
    child.bind(map);
    EXPECT_EQ(Cut(page), "") << child.name << " at " << GetParam() << "x";
  }
  for (const Window& window : Windows()) {
    const std::unique_ptr<QWidget> made = window.make(harness.Context());
    EXPECT_EQ(Cut(*made), "") << window.name << " at " << GetParam() << "x";
  }
}

INSTANTIATE_TEST_SUITE_P(FontSizes, WindowTemplates, ::testing::Values(1.0, 1.25, 1.5));

constexpr gui::ControlSpec kMismatched[] = {
    {5, gui::Ctl::kLabel, "Port:", 4, 4, 40, 8},
};
constexpr DialogTemplate kMismatchedTemplate{9, "", 100, 40, kMismatched};

TEST(WindowTemplatesDeathTest, AControlOfAnotherKindOrMissingStopsAtTheFirstBuild) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const auto bindAs = [](int id, bool asButton) {
    CGuiHarness harness;
    QWidget window;
    const CControlMap map = gui::BuildControls(window, kMismatchedTemplate, gui::CDialogUnits(gui::DialogFont()));
    if (asButton) {
      map.Bind<QPushButton>(id);
    } else {
      map.Bind<QLabel>(id);
    }
  };
  EXPECT_DEATH(bindAs(5, true), "window template 9: control 5 is of another kind, expected a QPushButton");
  EXPECT_DEATH(bindAs(6, false), "window template 9: control 6 is missing, expected a QLabel");
}

TEST(WindowTemplates, ACutCaptionIsReportedWithItsControl) {
  CGuiHarness harness;
  constexpr gui::ControlSpec controls[] = {{7, gui::Ctl::kButton, "Reconnect (TCP/IP)", 4, 4, 20, 14}};
  const DialogTemplate tmpl{3, "", 100, 40, controls};
  QWidget window;
  gui::BuildControls(window, tmpl, gui::CDialogUnits(gui::DialogFont()));
  const std::vector<QString> cut = gui::CutCaptions(window);
  ASSERT_EQ(cut.size(), 1u);
  EXPECT_TRUE(cut[0].startsWith("\"Reconnect (TCP/IP)\" (button ctl7) needs")) << cut[0].toStdString();
}

}  // namespace
}  // namespace cv::test
