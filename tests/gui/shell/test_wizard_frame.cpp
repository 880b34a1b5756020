// The wizard frame's button rules, driven through its real buttons, as one table of scenarios.
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include "gui/NewWizDialog.h"
#include "gui/NewWizPage.h"
#include "support/GuiHarness.h"

namespace cv::test {
namespace {

using gui::CNewWizDialog;
using gui::Ctl;

// The frame's template: a placeholder where pages are placed, a status line with id 1039, which is
// also passed to the frame, and the four buttons whose enabled states the scenarios check.
constexpr gui::ControlSpec kFrameControls[] = {
    {CNewWizDialog::kPlaceholderId, Ctl::kPlaceholder, "", 7, 7, 306, 198},
    {1039, Ctl::kStatus, "", 45, 217, 268, 8},
    {CNewWizDialog::kBackId, Ctl::kButton, "< Back", 22, 237, 50, 14},
    {CNewWizDialog::kNextId, Ctl::kButton, "Next >", 79, 237, 50, 14},
    {CNewWizDialog::kFinishId, Ctl::kButton, "Finish", 142, 237, 50, 14},
    {CNewWizDialog::kCancelId, Ctl::kButton, "Cancel", 257, 237, 50, 14},
};
constexpr gui::DialogTemplate kFrame{1, "Frame", 320, 259, kFrameControls};
constexpr gui::ControlSpec kPageControls[] = {{1009, Ctl::kEdit, "", 10, 10, 100, 12}};
// The page template is 306x198, the same size as the placeholder. Its single edit, 1009, lets a
// test check that a page keeps its contents between showings.
constexpr gui::DialogTemplate kPage{0, "", 306, 198, kPageControls};

// A page whose answers the scenario sets, counting how often it was built and entered.
class CTestPage final : public gui::CNewWizPage {
 public:
  // id only records the template id; the frame is given the id separately through AddPage.
  explicit CTestPage(int templateId) : CNewWizPage(kPage), id(templateId) {}
  // Counts each build of the page window; returning true lets the build go ahead.
  bool OnPageCreated() override {
    ++created;
    return true;
  }
  void OnPageEnter() override { ++entered; }
  // Read by the frame before it leaves the page; false keeps the page in place and blocks Next,
  // Back and Finish, as the refuse-leave scenario shows.
  bool OnPageLeave() override { return mayLeave; }
  bool CanCancel() override { return mayCancel; }
  // The answers to Back and Next: 0 moves to the neighbouring page, -1 stays, and a template id
  // jumps to that page, as the scenarios below show.
  int OnBack() override { return back; }
  int OnNext() override { return next; }

  int id;
  int created = 0;
  int entered = 0;
  bool mayLeave = true;
  bool mayCancel = true;
  int back = 0;
  int next = 0;
};

// The steps a scenario can take; the kNextTo and kBackTo steps set the active page's answer and
// then press the button.
enum class Act { kStart, kNext, kBack, kFinish, kEnableNext, kRefuseLeave, kAllowLeave, kNextTo, kBackTo, kRefuseNext };

struct Step {
  Act act;
  int arg;        // a template id for kNextTo / kBackTo, the page (0-based) for kRefuse*/kAllow*
  int shown;      // the page expected on show afterwards (0-based)
  int index;      // the frame's page index afterwards
  // The expected enabled states of Back, Next and Finish after the step.
  bool back, next, finish;
};

struct Scenario {
  const char* name;
  int pages;
  std::vector<Step> steps;
};

// In the jump scenario, an answer of 999 names no template and so nothing changes. The jump to 103
// shows the third page while CurrentPageIndex stays 0, so the index follows page order rather than
// the page on show. On the first of several pages all three buttons start disabled, and Next stays
// off until a page enables it.
const std::vector<Scenario> kScenarios = {
    {"one page starts with Finish only", 1, {{Act::kStart, 0, 0, 0, false, false, true}}},
    {"first of several starts with all three disabled", 3, {{Act::kStart, 0, 0, 0, false, false, false}}},
    {"forward to the last page, back to the first",
     3,
     {{Act::kStart, 0, 0, 0, false, false, false},
      {Act::kEnableNext, 0, 0, 0, false, true, false},
      {Act::kNext, 0, 1, 1, true, true, false},
      {Act::kNext, 0, 2, 2, true, false, false},
      {Act::kBack, 0, 1, 1, true, false, false},
      {Act::kEnableNext, 0, 1, 1, true, true, false},
      // Back to the first page disables Back and Finish and leaves Next as it was.
      {Act::kBack, 0, 0, 0, false, true, false}}},
    {"a page that refuses to leave blocks Next, Back and Finish",
     2,
     {{Act::kStart, 0, 0, 0, false, false, false},
      {Act::kEnableNext, 0, 0, 0, false, true, false},
      {Act::kNext, 0, 1, 1, true, false, false},
      {Act::kRefuseLeave, 1, 1, 1, true, false, false},
      {Act::kBack, 0, 1, 1, true, false, false},
      {Act::kFinish, 0, 1, 1, true, false, false},
      {Act::kAllowLeave, 1, 1, 1, true, false, false},
      {Act::kBack, 0, 0, 0, false, false, false}}},
    {"a page answering -1 to Next stays",
     2,
     {{Act::kStart, 0, 0, 0, false, false, false},
      {Act::kEnableNext, 0, 0, 0, false, true, false},
      {Act::kRefuseNext, 0, 0, 0, false, true, false},
      {Act::kNext, 0, 0, 0, false, true, false}}},
    {"a jump to a missing template does nothing; a jump keeps the index",
     3,
     {{Act::kStart, 0, 0, 0, false, false, false},
      {Act::kEnableNext, 0, 0, 0, false, true, false},
      {Act::kNextTo, 999, 0, 0, false, true, false},
      {Act::kNextTo, 103, 2, 0, true, false, false},
      {Act::kBackTo, 101, 0, 0, false, false, false}}},
};

class WizardFrameRules : public ::testing::TestWithParam<Scenario> {};

TEST_P(WizardFrameRules, ButtonsPagesAndIndex) {
  CGuiHarness harness;
  const Scenario& scenario = GetParam();
  // Built from the test template, with 1039 as the status control.
  CNewWizDialog frame(kFrame, 1039);
  std::vector<CTestPage*> pages;
  for (int i = 0; i < scenario.pages; ++i) {
    // Pages are created on the heap and handed to the frame; the test never deletes them.
    pages.push_back(new CTestPage(101 + i));
    frame.AddPage(pages.back(), 101 + i);
  }
  auto* back = frame.Button(CNewWizDialog::kBackId);
  auto* next = frame.Button(CNewWizDialog::kNextId);
  auto* finish = frame.Button(CNewWizDialog::kFinishId);
  for (std::size_t s = 0; s < scenario.steps.size(); ++s) {
    const Step& step = scenario.steps[s];
    // The active page is looked up anew at each step, since a jump or refusal may have changed it;
    // the refuse and jump steps write their answer to it.
    CTestPage* active = nullptr;
    for (CTestPage* p : pages)
      if (p->Active()) active = p;
    switch (step.act) {
      case Act::kStart: frame.show(); break;
      case Act::kEnableNext: frame.EnableNext(true); break;
      case Act::kRefuseLeave: pages[static_cast<std::size_t>(step.arg)]->mayLeave = false; break;
      case Act::kAllowLeave: pages[static_cast<std::size_t>(step.arg)]->mayLeave = true; break;
      // The scenarios call this only after kStart, so a page is active by then.
      case Act::kRefuseNext: active->next = -1; break;
      case Act::kNextTo: active->next = step.arg; [[fallthrough]];
      case Act::kNext:
        // A disabled button takes no click: press the command itself when it is disabled.
        if (next->isEnabled()) QTest::mouseClick(next, Qt::LeftButton); else frame.Next();
        break;
      case Act::kBackTo: active->back = step.arg; [[fallthrough]];
      case Act::kBack:
        if (back->isEnabled()) QTest::mouseClick(back, Qt::LeftButton); else frame.Back();
        break;
      case Act::kFinish: frame.Finish(); break;
    }
    // Placed after the action, so the expectations below report which scenario and step failed.
    SCOPED_TRACE(std::string(scenario.name) + ", step " + std::to_string(s));
    for (int i = 0; i < scenario.pages; ++i) {
      // Exactly one page, the expected one, may be visible after the step.
      EXPECT_EQ(pages[static_cast<std::size_t>(i)]->isVisible(), i == step.shown) << "page " << i;
    }
    EXPECT_EQ(frame.CurrentPageIndex(), step.index);
    EXPECT_EQ(back->isEnabled(), step.back);
    EXPECT_EQ(next->isEnabled(), step.next);
    EXPECT_EQ(finish->isEnabled(), step.finish);
    EXPECT_TRUE(frame.isVisible()) << "the frame must still run";
  }
}

// The scenario names contain spaces, which gtest does not accept in test names, so the tests are
// named case0, case1 and so on.
INSTANTIATE_TEST_SUITE_P(Frame, WizardFrameRules, ::testing::ValuesIn(kScenarios),
                         [](const auto& param) { return "case" + std::to_string(param.index); });

// Pages are built lazily: the second page has no window and no controls until it is first shown,
// and then it is built only once. It is entered again on every later showing, and the text typed
// into it survives leaving and returning.
TEST(WizardFrame, PageIsBuiltOnceAndEnteredAtEveryShowing) {
  CGuiHarness harness;
  CNewWizDialog frame(kFrame, 1039);
  auto* first = new CTestPage(101);
  auto* second = new CTestPage(102);
  frame.AddPage(first);
  frame.AddPage(second);
  frame.show();
  EXPECT_TRUE(first->Created());
  EXPECT_FALSE(second->Created()) << "a page never shown has no window";
  EXPECT_EQ(second->Controls().Widget(1009), nullptr);
  frame.Next();
  // Binding works now that Next has built the second page.
  auto* edit = second->Controls().Bind<QLineEdit>(1009);
  edit->setText("kept");
  frame.Back();
  // Back and Next again show each page a second time, so both counters reach 2 while the build
  // counters stay at 1.
  frame.Next();
  EXPECT_EQ(second->created, 1);
  EXPECT_EQ(second->entered, 2);
  EXPECT_EQ(first->created, 1);
  EXPECT_EQ(first->entered, 2);
  EXPECT_EQ(second->Controls().Bind<QLineEdit>(1009)->text(), "kept");
  // Every page sits at the placeholder's top-left corner.
  EXPECT_EQ(second->pos(), frame.Controls().Widget(CNewWizDialog::kPlaceholderId)->pos());
}

// Escape in a page's edit does not end the wizard. Cancel asks only the pages already created: the
// second page is never shown, so its refusal is never consulted and the wizard closes with result
// 2.
TEST(WizardFrame, EscapeOnAPageIsIgnoredAndCancelAsksEveryCreatedPage) {
  CGuiHarness harness;
  CNewWizDialog frame(kFrame, 1039);
  auto* first = new CTestPage(101);
  auto* second = new CTestPage(102);
  frame.AddPage(first);
  frame.AddPage(second);
  frame.show();
  auto* edit = first->Controls().Bind<QLineEdit>(1009);
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_Escape);
  EXPECT_TRUE(frame.isVisible());

  first->mayCancel = false;
  QTest::mouseClick(frame.Button(CNewWizDialog::kCancelId), Qt::LeftButton);
  EXPECT_TRUE(frame.isVisible()) << "a page that may not be cancelled keeps the wizard";
  first->mayCancel = true;
  second->mayCancel = false;  // never created: not asked
  QTest::mouseClick(frame.Button(CNewWizDialog::kCancelId), Qt::LeftButton);
  EXPECT_FALSE(frame.isVisible());
  EXPECT_EQ(frame.result(), 2);
  // Once the wizard has ended, the first page is no longer created, because the frame destroys the
  // page windows at its end.
  EXPECT_FALSE(first->Created()) << "the frame's end destroys the page windows";
}

// Finish first checks whether the active page may be left; a refusal keeps the wizard open. Once
// the page allows it, Finish closes the wizard with kFinishId as its result.
TEST(WizardFrame, FinishAsksTheActivePageThenEveryCreatedPage) {
  CGuiHarness harness;
  CNewWizDialog frame(kFrame, 1039);
  auto* only = new CTestPage(101);
  frame.AddPage(only);
  frame.show();
  only->mayLeave = false;
  QTest::mouseClick(frame.Button(CNewWizDialog::kFinishId), Qt::LeftButton);
  EXPECT_TRUE(frame.isVisible());
  only->mayLeave = true;
  QTest::mouseClick(frame.Button(CNewWizDialog::kFinishId), Qt::LeftButton);
  EXPECT_FALSE(frame.isVisible());
  EXPECT_EQ(frame.result(), CNewWizDialog::kFinishId);
}

}  // namespace
}  // namespace cv::test
