// The small controls and boxes every window uses: the filtered edit, the IPv4 address control,
// the "Default Setting" box, and what the template builder gives screen readers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "gui/DialogTemplate.h"
#include "gui/IpAddressCtrl.h"
#include "app/SmallDialogs.h"
#include "ui/common/QuestDlg.h"
#include "gui/UserEdit.h"
#include "support/GuiHarness.h"

namespace cv::test {
namespace {

// The edit ignores everything the keyboard tries to change: typed characters, Backspace, Delete
// and a Ctrl+V paste. setText from the program still replaces the text, and caret keys still move
// the caret, so Home takes it from 5 to 0.
TEST(UserEdit, DropsEveryTypedCharacterButTakesTheProgramsText) {
  CGuiHarness harness;
  gui::CUserEdit edit;
  ShowActive(edit);
  edit.setText("+12.0");
  edit.setFocus();
  // Position 5 is the end of "+12.0", so typed characters would be appended and Backspace would
  // have a character before it to delete.
  edit.setCursorPosition(5);
  QTest::keyClicks(&edit, "34x");
  QTest::keyClick(&edit, Qt::Key_Backspace);
  QTest::keyClick(&edit, Qt::Key_Home);
  QTest::keyClick(&edit, Qt::Key_Delete);
  QApplication::clipboard()->setText("pasted");
  QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
  EXPECT_EQ(edit.text(), "+12.0");
  EXPECT_EQ(edit.cursorPosition(), 0) << "moving the caret still works";
  edit.setText("+3.3");
  EXPECT_EQ(edit.text(), "+3.3");
}

// One typing case: in typed, '<' stands for a Backspace press, address is the expected Text(), and
// prefilled, when set, is loaded before any typing.
struct IpCase {
  const char* typed;
  const char* address;
  const char* prefilled = nullptr;  // the address shown before typing; the field is tabbed into
  friend void PrintTo(const IpCase& c, std::ostream* os) {
    *os << '"' << c.typed << '"' << (c.prefilled ? " over " : "") << (c.prefilled ? c.prefilled : "");
  }
};

// The suite runs once for each IpCase listed in the instantiation below.
class IpAddressTyping : public ::testing::TestWithParam<IpCase> {};

TEST_P(IpAddressTyping, FieldsAdvanceAndClamp) {
  CGuiHarness harness;
  gui::CIpAddressCtrl ip;
  ip.resize(160, 24);
  ShowActive(ip);
  if (const char* prefilled = GetParam().prefilled) {
    // Splits the prefilled text on dots into four numbers; every prefilled value in the table has
    // exactly four parts, each within 0 to 255.
    const QStringList parts = QString::fromLatin1(prefilled).split('.');
    ip.SetAddress({static_cast<std::uint8_t>(parts[0].toInt()), static_cast<std::uint8_t>(parts[1].toInt()),
                   static_cast<std::uint8_t>(parts[2].toInt()), static_cast<std::uint8_t>(parts[3].toInt())});
    // Focus is cleared first so that the following setFocus is a real focus change, the way
    // tabbing in would be; setting focus on a widget that already has it is not a new entry. The
    // prefilled cases rely on that entry to have the typing replace what the field showed.
    if (QWidget* focus = QApplication::focusWidget()) focus->clearFocus();
    ip.Field(0)->setFocus(Qt::TabFocusReason);
  } else {
    ip.Field(0)->setFocus();
  }
  // Each character goes to whichever field has focus at that moment, because the control moves
  // focus between its fields by itself.
  for (const char* c = GetParam().typed; *c; ++c) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    if (*c == '<') {
      QTest::keyClick(focus, Qt::Key_Backspace);
    } else {
      QTest::keyClicks(focus, QString(QChar(*c)));
    }
  }
  EXPECT_EQ(ip.Text().toStdString(), GetParam().address) << "typed " << GetParam().typed;
}

// Worked cases: with "19216801", 192 and 168 each end with a third digit and so move on, "01"
// stays in the third field as 1, and the empty fourth field reads 0. With "1.2.<<7.3.4", the first
// Backspace lands in the empty third field and goes back to the second, the second Backspace
// deletes the 2, and 7 takes its place.
INSTANTIATE_TEST_SUITE_P(Typing, IpAddressTyping,
                         ::testing::Values(IpCase{"192.168.0.239", "192.168.0.239"},
                                           IpCase{"19216801", "192.168.1.0"},  // a third digit moves on
                                           IpCase{"10.1", "10.1.0.0"},        // empty fields read 0
                                           IpCase{"300.1.2.3", "255.1.2.3"},  // above 255 is cut back
                                           IpCase{"1.2.<<7.3.4", "1.7.3.4"},  // Backspace in an empty field goes back
                                           IpCase{"1x2.3.4.5", "12.3.4.5"},   // letters are not taken
                                           IpCase{"..1.2.3.4", "1.2.3.4"},    // a dot in an empty field stays
                                           // Over a filled-in address every field is replaced,
                                           // whether a third digit or a dot moved on.
                                           IpCase{"127.0.0.1", "127.0.0.1", "192.168.0.239"},
                                           IpCase{"10.20.30.40", "10.20.30.40", "192.168.0.239"},
                                           IpCase{"192168001002", "192.168.1.2", "10.0.0.5"},
                                           IpCase{"1.2.3.4", "1.2.3.4", "255.255.255.255"}));

// A pasted address is trimmed of surrounding spaces and fills all four fields, whichever field
// holds focus. A paste that is not an address is rejected.
TEST(IpAddressCtrl, APastedAddressFillsAllFourFieldsFromAnyField) {
  CGuiHarness harness;
  gui::CIpAddressCtrl ip;
  ip.resize(160, 24);
  ShowActive(ip);
  ip.SetAddress({192, 168, 0, 239});
  for (int field = 0; field < 4; ++field) {
    ip.Field(field)->setFocus(Qt::TabFocusReason);
    QApplication::clipboard()->setText(QStringLiteral(" 10.0.%1.5 ").arg(field));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(ip.Text(), QStringLiteral("10.0.%1.5").arg(field)) << "pasted into field " << field + 1;
  }
  // Three ways of not being an address: only three parts, an octet above 255, and letters.
  for (const char* notAnAddress : {"10.0.0", "1.2.3.456", "a.b.c.d"}) {
    ip.SetAddress({192, 168, 0, 239});
    ip.Field(0)->setFocus(Qt::TabFocusReason);
    QApplication::clipboard()->setText(notAnAddress);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_V, Qt::ControlModifier);
    // Only the last three fields are compared, so the rejection is checked without fixing what the
    // first field, which had focus, shows afterwards.
    EXPECT_EQ(ip.Text().split('.').mid(1), QStringList({"168", "0", "239"})) << notAnAddress;
  }
}

TEST(IpAddressCtrl, ShowsWhatTheProgramSets) {
  CGuiHarness harness;
  gui::CIpAddressCtrl ip;
  ip.SetAddress({192, 168, 0, 239});
  EXPECT_EQ(ip.Text(), "192.168.0.239");
  // Address returns the same four octets as an array, in the order they were set.
  EXPECT_EQ(ip.Address(), (std::array<std::uint8_t, 4>{192, 168, 0, 239}));
}

// Each case builds a new box: Okay closes it with result 1, while Cancel, the close box and Escape
// all close it with result 2.
TEST(QuestDlg, OkayIsOneAndCancelOrClosingIsTwo) {
  CGuiHarness harness;
  struct Case {
    const char* how;
    int expected;
  };
  for (const Case c : {Case{"Okay", 1}, Case{"Cancel", 2}, Case{"close box", 2}, Case{"Escape", 2}}) {
    gui::CQuestDlg box;
    box.show();
    // Waits until the box is actually shown, because closing or clicking a box that is not yet
    // visible would not test how the user ends it.
    ASSERT_TRUE(WaitFor([&] { return box.isVisible(); }));
    EXPECT_EQ(box.windowTitle(), "Default Setting");
    if (std::string(c.how) == "close box") {
      box.close();
    } else if (std::string(c.how) == "Escape") {
      QTest::keyClick(&box, Qt::Key_Escape);
    } else {
      auto* button = qobject_cast<QPushButton*>(FindByName(&box, QString::fromUtf8(c.how)));
      ASSERT_NE(button, nullptr) << c.how;
      QTest::mouseClick(button, Qt::LeftButton);
    }
    EXPECT_FALSE(box.isVisible()) << c.how;
    EXPECT_EQ(box.result(), c.expected) << c.how;
  }
}

// Each row gives the id, the kind, the caption and the x, y, width and height in dialog units; on
// a label row, a last number names the control the label belongs to. Rows 1021 and 1009 are each
// preceded by their label.
TEST(DialogTemplate, LabelsNameTheirControlsAndTabFollowsTheTable) {
  CGuiHarness harness;
  static constexpr gui::ControlSpec kControls[] = {
      {0, gui::Ctl::kLabel, "IP Address :", 17, 20, 0, 0, 1021},
      {1021, gui::Ctl::kIpAddress, "", 65, 17, 100, 12},
      {0, gui::Ctl::kLabel, "Port :", 38, 38, 0, 0, 1009},
      {1009, gui::Ctl::kEdit, "", 65, 36, 28, 12},
      {1019, gui::Ctl::kButton, "&Connect", 25, 70, 50, 14},
  };
  // Template 139 with its caption and a size of 186x91 dialog units; the size assertion below
  // converts those units to pixels.
  static constexpr gui::DialogTemplate kTemplate{139, "TCPIP Connection", 186, 91, kControls};
  QWidget window;
  const gui::CDialogUnits units(gui::DialogFont());
  const gui::CControlMap map = gui::BuildControls(window, kTemplate, units);
  window.show();
  EXPECT_EQ(window.size(), units.Size(186, 91));
  EXPECT_EQ(map.Widget(1009)->geometry(), units.Rect(65, 36, 28, 12));
  // Names as a screen reader gets them: from the label through the buddy relation, from a
  // button's own text; the address control's fields after its label.
  EXPECT_EQ(FindByName(&window, "Port"), map.Widget(1009));
  EXPECT_EQ(FindByName(&window, "Connect"), map.Widget(1019));
  // Octets are named from 1 while Field indexes from 0, so "octet 2" is Field(1).
  EXPECT_EQ(FindByName(&window, "IP Address, octet 2"), static_cast<gui::CIpAddressCtrl*>(map.Widget(1021))->Field(1));
  const auto labels = window.findChildren<QLabel*>();
  // There are two labels in table order, so labels[1] is "Port :" and its buddy is the port edit.
  ASSERT_EQ(labels.size(), 2);
  EXPECT_EQ(labels[1]->buddy(), map.Widget(1009));
  // Tab leaves the address control's last field for the port edit.
  QWidget* next = static_cast<gui::CIpAddressCtrl*>(map.Widget(1021))->Field(3)->nextInFocusChain();
  while (next && !(next->focusPolicy() & Qt::TabFocus)) next = next->nextInFocusChain();
  EXPECT_EQ(next, map.Widget(1009));
}

}  // namespace
}  // namespace cv::test
