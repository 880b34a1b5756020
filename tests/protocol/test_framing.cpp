// Cutting the unit's byte stream into replies, and putting commands on the active link.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/CommandTable.h"
#include "protocol/Framing.h"
#include "support/FakeLinks.h"

namespace cv {
namespace {

// Feeds every byte of every chunk and returns the completed replies in order.
std::vector<std::string> Collect(CReplyCollector& c, const std::vector<std::string>& chunks,
                                 bool raw = false) {
  std::vector<std::string> replies;
  for (const auto& chunk : chunks)
    for (char b : chunk)
      if (c.CollectByte(static_cast<std::uint8_t>(b), raw)) replies.emplace_back(c.Content());
  return replies;
}

struct FramingCase {
  const char* name;
  std::vector<std::string> chunks;
  std::vector<std::string> replies;
};

TEST(Framing, CutsFramesOutOfTheStream) {
  const std::vector<FramingCase> cases = {
      {"noise and a restarted frame", {"xx(ReadDN junk(TOLBARUK)yy"}, {"TOLBARUK"}},
      {"split across feeds", {"(TOL", "BAR", "UK", ")"}, {"TOLBARUK"}},
      {"line ends between frames", {"(DONE)\r\n(OKAY)\r\n"}, {"DONE", "OKAY"}},
      {"empty frame", {"()"}, {""}},
      {"close without open", {")abc)(x)"}, {"x"}},
  };
  for (const auto& tc : cases) {
    CReplyCollector c;
    EXPECT_EQ(Collect(c, tc.chunks), tc.replies) << tc.name;
  }
}

TEST(Framing, RawClockTakesExactly28BytesWhatever) {
  const std::string clock = "(2025)03-09 ) 14:05:37 (Sun)";
  ASSERT_EQ(clock.size(), 28u);
  CReplyCollector c;
  c.ClearLength();
  EXPECT_EQ(Collect(c, {clock.substr(0, 10), clock.substr(10), "trailing bytes"}, true),
            std::vector<std::string>{clock});
  EXPECT_EQ(c.Content(), clock);  // the bytes after the 28 changed nothing
}

TEST(Framing, OverlongFrameIsDroppedAndTheNextOneStillWorks) {
  CReplyCollector c;
  const std::string longContent(200, 'A');
  EXPECT_TRUE(Collect(c, {"(" + longContent + ")"}).empty());
  EXPECT_EQ(Collect(c, {"(DONE)"}), std::vector<std::string>{"DONE"});
  // 82 characters is the most a reply holds.
  const std::string maxContent(CReplyCollector::kMaxContent, 'B');
  EXPECT_EQ(Collect(c, {"(" + maxContent + ")"}), std::vector<std::string>{maxContent});
  EXPECT_TRUE(Collect(c, {"(" + maxContent + "C)"}).empty());
}

TEST(Framing, SendCommandResetsTheCollectorAndUsesTheLinkOfTheType) {
  test::CFakeSerialLink serial;
  test::CFakeTcpLink tcp;
  serial.presentPorts = {"/dev/x"};
  ASSERT_TRUE(serial.Open("/dev/x", 115200, 8));
  tcp.SetOpen();
  CReplyCollector c;
  Collect(c, {"(half"});
  ASSERT_TRUE(c.InFrame());

  SendCommand("(ReadDN)", kLinkUsb, serial, tcp, c);
  EXPECT_FALSE(c.InFrame());
  SendCommand(kSequenceOpen, kLinkTcpIp, serial, tcp, c);
  SendCommand("(OpenRS)", kLinkRs232, serial, tcp, c);
  EXPECT_EQ(serial.writes, (std::vector<std::string>{"(ReadDN)", "(OpenRS)"}));
  EXPECT_EQ(tcp.sends, std::vector<std::string>{"SEQNFFFFFFFFFFFF\n"});
  // A frame cut by the send is gone: the rest of it is noise outside a frame.
  EXPECT_TRUE(Collect(c, {"tail)"}).empty());
}

}  // namespace
}  // namespace cv
