// The support log: what it keeps, how it shows bytes, and that it reaches a file only on Save.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "protocol/SupportLog.h"

namespace cv {
namespace {

// Opened in binary mode, so the bytes read are the bytes saved.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), {});
}

// Carriage return and newline become \r and \n, bytes that are not printable become \x with two
// uppercase hex digits, and a backslash is doubled so the text reads back unambiguously.
TEST(SupportLog, BytesAreWrittenAsText) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"(ReadDN)", "(ReadDN)"},
      {"\rGETRTC\r", "\\rGETRTC\\r"},
      {std::string("A\0\x7F\xFF", 4), "A\\x00\\x7F\\xFF"},
      {"a\\b\n", "a\\\\b\\n"},
  };
  for (const auto& [bytes, text] : cases) EXPECT_EQ(CSupportLog::Printable(bytes), text);
}

TEST(SupportLog, HeaderNamesProgramAndUnitAndLinesKeepTheirOrder) {
  CSupportLog log("cvctl 0.1");
  // A new log counts as empty even though Text already holds the header.
  EXPECT_TRUE(log.Empty());
  EXPECT_NE(log.Text().find("Unit: (not identified)"), std::string::npos);
  log.SetUnit("ZN-CV3200 'Lobby'");
  // The trailing "\r\n" does not reach the line; status lines are marked with "*".
  log.Status("Connected Successfully!!!\r\n");
  auto hook = log.Hook();
  // Sent and received bytes are marked ">" and "<" and must keep the order in which they were
  // hooked.
  hook(TraceDirection::kSent, "(ReadDN)");
  hook(TraceDirection::kReceived, "ZN-CV3200");
  const std::string text = log.Text();
  EXPECT_EQ(text.rfind("Program: cvctl 0.1\nUnit: ZN-CV3200 'Lobby'\n", 0), 0u) << text;
  const auto status = text.find("Z * Connected Successfully!!!\n");
  const auto sent = text.find("Z > (ReadDN)\n");
  const auto received = text.find("Z < ZN-CV3200\n");
  ASSERT_NE(status, std::string::npos) << text;
  ASSERT_NE(sent, std::string::npos) << text;
  ASSERT_NE(received, std::string::npos) << text;
  EXPECT_LT(status, sent);
  EXPECT_LT(sent, received);
}

TEST(SupportLog, TheUnitIsNamedFromItsIdentityReplies) {
  CSupportLog log("p");
  auto hook = log.Hook();
  const std::vector<std::pair<std::string, std::string>> talk = {
      {"(ReadDN)", "ZN-CV3100"}, {"(ReadUN)", "STAGE LEFT      "}, {"(ReadBV)", "1.02"},
      {"(ReadAV)", "2.10"},      {"(ReadFP)", "1.05"},             {"(ReadRD)", "2021-04-30"}};
  // Each reply is matched to the command sent just before it; the unit name loses its padding, and
  // the ReadFP reply does not appear in the Unit line.
  for (const auto& [command, reply] : talk) {
    hook(TraceDirection::kSent, command);
    hook(TraceDirection::kReceived, reply);
  }
  EXPECT_NE(log.Text().find("Unit: ZN-CV3100 'STAGE LEFT', boot loader 1.02, firmware 2.10 of 2021-04-30\n"),
            std::string::npos) << log.Text();
  // What the front end knows itself comes first.
  log.SetUnit("given");
  EXPECT_NE(log.Text().find("Unit: given\n"), std::string::npos);
}

TEST(SupportLog, KeepsOnlyTheNewestLinesAndSaysSo) {
  CSupportLog log("p", 3);
  for (int i = 0; i < 5; ++i) log.Status("line " + std::to_string(i));
  const std::string text = log.Text();
  EXPECT_EQ(text.find("line 1\n"), std::string::npos);
  EXPECT_NE(text.find("line 2\n"), std::string::npos);
  EXPECT_NE(text.find("line 4\n"), std::string::npos);
  EXPECT_NE(text.find("2 earlier lines were not kept"), std::string::npos) << text;
  // Clear also forgets the count of dropped lines, so the note disappears.
  log.Clear();
  EXPECT_TRUE(log.Empty());
  EXPECT_EQ(log.Text().find("earlier lines"), std::string::npos);
}

TEST(SupportLog, SavesWholeOrReportsWhy) {
  // The process id keeps concurrent runs from sharing the folder.
  const std::string dir = "/tmp/cv-support-log-" + std::to_string(getpid());
  std::filesystem::create_directories(dir);
  CSupportLog log("p");
  log.Status("first");
  const std::string path = dir + "/log.txt";
  std::string error;
  ASSERT_TRUE(log.SaveTo(path, error)) << error;
  // A saved file starts with the header and adds a "Saved:" line after it.
  EXPECT_EQ(Slurp(path).rfind("Program: p\nUnit: (not identified)\nSaved: ", 0), 0u) << Slurp(path);
  EXPECT_NE(Slurp(path).find("* first\n"), std::string::npos);
  // Saving again replaces the file; no temporary file stays behind.
  log.Status("second");
  ASSERT_TRUE(log.SaveTo(path, error)) << error;
  EXPECT_NE(Slurp(path).find("* second\n"), std::string::npos);
  // One entry after two saves: the second replaced the first and left no other file.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
  // A folder that does not exist: refused with a reason, nothing written.
  error.clear();
  // A folder that does not exist must make SaveTo return false with a reason in error.
  EXPECT_FALSE(log.SaveTo(dir + "/missing/log.txt", error));
  EXPECT_FALSE(error.empty());
  std::filesystem::remove_all(dir);
}

// Another user may plant a symbolic link where the temporary file of the save would go; the save
// must neither write through it nor replace what it points to.
TEST(SupportLog, APlantedSymbolicLinkIsNotFollowed) {
  char pattern[] = "/tmp/cvlog-link-XXXXXX";
  // mkdtemp replaces the XXXXXX with a unique name and creates the folder.
  const std::string dir = ::mkdtemp(pattern);
  const std::string path = dir + "/support.log";
  const std::string victim = dir + "/victim";
  std::ofstream(victim) << "precious\n";
  // The link is planted at path + ".part-" + pid, the name the save's temporary file is expected
  // to take.
  std::filesystem::create_symlink(victim, path + ".part-" + std::to_string(getpid()));
  CSupportLog log("cvctl");
  log.Status("saved");
  std::string error;
  EXPECT_TRUE(log.SaveTo(path, error)) << error;
  EXPECT_EQ(Slurp(victim), "precious\n");
  EXPECT_NE(Slurp(path).find("* saved\n"), std::string::npos);
  // The saved log must be a regular file, not a link to the victim.
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cv
