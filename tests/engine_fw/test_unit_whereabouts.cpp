// What the engine tells page 1 besides the unit's values: where the unit answered, and that a
// serial scan has gone on for a while without any answer (so the page can look for a reason).
#include "engine_fw/EngineFixture.h"

namespace cv::test {
namespace {

std::vector<std::string> Places(const CRecordingWindow& page) {
  std::vector<std::string> out;
  for (const auto& e : page.Of(UM_UNIT_PLACE)) out.push_back(e.text);
  return out;
}

TEST_F(FirmwareEngineTest, PageOneLearnsThePortOrAddressTheUnitAnsweredOn) {
  serial.presentPorts.insert(kPorts[1]);
  page1Id = AddPage(page1, UM_REG_DOWNLOAD_PAGE1);
  ASSERT_TRUE(ReachKeepAlive());
  EXPECT_EQ(Places(page1), std::vector<std::string>{"on /dev/ttyT1"});
  EXPECT_EQ(engine.PlaceText(), "on /dev/ttyT1");
}

TEST_F(FirmwareEngineTest, PageOneLearnsTheAddressOfATcpIpUnit) {
  ConnectTcp();
  ASSERT_TRUE(ReachKeepAlive());
  EXPECT_EQ(Places(page1), std::vector<std::string>{"at 192.168.1.100:5000"});
}

// The scan runs at 50 ms a tick; ten seconds of it are 200 ticks.
TEST_F(FirmwareEngineTest, TenSecondsOfSilentSerialScanAreToldOnce) {
  page1Id = AddPage(page1, UM_REG_DOWNLOAD_PAGE1);
  loop.Advance(9900);
  EXPECT_TRUE(page1.Of(UM_NO_UNIT_ANSWERS).empty()) << "not before ten seconds";
  loop.Advance(200);
  EXPECT_EQ(page1.Of(UM_NO_UNIT_ANSWERS).size(), 1u);
  loop.Advance(60000);
  EXPECT_EQ(page1.Of(UM_NO_UNIT_ANSWERS).size(), 1u) << "once per silent stretch";

  // A unit plugged in is found and told; the hint is not repeated while it answers.
  serial.presentPorts.insert(kPorts[2]);
  ASSERT_TRUE(ReachKeepAlive());
  EXPECT_EQ(Places(page1), std::vector<std::string>{"on /dev/ttyT2"});
  loop.Advance(30000);
  EXPECT_EQ(page1.Of(UM_NO_UNIT_ANSWERS).size(), 1u);

  // Choosing USB again starts a new stretch, which speaks up after its own ten seconds.
  serial.presentPorts.clear();
  loop.Post(page1Id, UM_SET_LINK_TYPE, kLinkUsb);
  loop.RunPending();
  loop.Advance(9900);
  EXPECT_EQ(page1.Of(UM_NO_UNIT_ANSWERS).size(), 1u);
  loop.Advance(200);
  EXPECT_EQ(page1.Of(UM_NO_UNIT_ANSWERS).size(), 2u);
}

TEST_F(FirmwareEngineTest, AUnitRestartingIntoItsBootLoaderIsNoSilence) {
  unit.inBootLoader = false;
  serial.presentPorts.insert(kPorts[0]);
  page1Id = AddPage(page1, UM_REG_DOWNLOAD_PAGE1);
  ASSERT_TRUE(ReachKeepAlive());
  loop.Advance(20000);
  EXPECT_TRUE(page1.Of(UM_NO_UNIT_ANSWERS).empty());
}

TEST_F(FirmwareEngineTest, NoHintWhileWaitingForATcpIpConnection) {
  page1Id = AddPage(page1, UM_REG_DOWNLOAD_PAGE1);
  loop.Post(page1Id, UM_SET_LINK_TYPE, kLinkTcpIp);
  loop.RunPending();
  loop.Advance(30000);
  EXPECT_TRUE(page1.Of(UM_NO_UNIT_ANSWERS).empty());
}

}  // namespace
}  // namespace cv::test
