// cvctl, the real binary, against hostile input: a unit whose texts hold terminal escapes, a
// firmware file that names them, a FIFO or device given as the file, a unit that floods the
// link, a unit that answers a transfer but never right, and Ctrl-C or SIGTERM during an update.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ChildProcess.h"
#include "LoopbackPeer.h"
#include "NoisyUnit.h"
#include "files/FirmwareFile.h"
#include "sim/SimServer.h"

namespace cv::robust {
namespace {

namespace fs = std::filesystem;

// Nothing but printable ASCII and line ends.
::testing::AssertionResult Clean(const std::string& out) {
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto c = static_cast<unsigned char>(out[i]);
    if (c != '\n' && (c < 0x20 || c >= 0x7F)) {
      return ::testing::AssertionFailure() << "raw byte " << int(c) << " at " << i << " of: " << out;
    }
  }
  return ::testing::AssertionSuccess();
}

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class CvctlHostile : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/cvrobust-hostile-XXXXXX";
    ASSERT_NE(::mkdtemp(dir), nullptr);
    m_dir = dir;
  }
  void TearDown() override {
    m_server.reset();
    fs::remove_all(m_dir);
  }

  void StartUnit(CSimUnit unit, int baud = 0) {
    SimServerOptions options;
    options.restartDelayMs = 100;
    options.baud = baud;
    m_server = std::make_unique<CSimServer>(options, std::move(unit));
    std::string error;
    ASSERT_TRUE(m_server->Start(&error)) << error;
  }
  std::vector<std::string> Args(std::vector<std::string> rest) const {
    std::vector<std::string> all = {"--port", m_server->SlavePath(), "--timeout", "5"};
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
  }
  std::string Firmware(const std::string& deviceName, std::size_t bytes) {
    const std::string path = (m_dir / "fw.znf").string();
    std::string reason;
    EXPECT_TRUE(WriteFirmwareFile(path, "ZN-CV3200", "2.00", "2024-05-06", std::vector<std::uint8_t>(bytes, 0x3C),
                                  &reason))
        << reason;
    if (deviceName != "ZN-CV3200") {  // written in place, past the packer's checks
      std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
      std::string field(17, '\0');
      field.replace(0, deviceName.size(), deviceName);
      f.write(field.data(), static_cast<std::streamsize>(field.size()));
    }
    return path;
  }
  // A unit in its boot loader that echoes every transfer character wrong.
  static CSimUnit NeverEchoingRight() {
    CSimUnit sim(SimModel::kCV3200, SimMode::kBootLoader);
    SimFaults faults;
    faults.wrongEchoesFrom = 1;
    sim.SetFaults(faults);
    return sim;
  }
  std::vector<std::string> FlashArgs(const CNoisyUnit& unit) {
    std::vector<std::string> args = unit.Where();
    args.insert(args.end(), {"--timeout", "5", "--force", "flash", Firmware("ZN-CV3200", 1000)});
    return args;
  }
  int Blocks() { return m_server->WithUnit([](CSimUnit& u) { return u.BlocksReceived(); }); }
  bool Heard(const std::string& command) {
    return m_server->WithUnit([&](CSimUnit& u) {
      for (const auto& e : u.Trace())
        if (e.kind == SimTraceEntry::Kind::kReceived && e.text == command) return true;
      return false;
    });
  }

  fs::path m_dir;
  std::unique_ptr<CSimServer> m_server;
};

const std::string kHostileName = std::string("\x1b[2J\x1b]0;x\x07\x7f\xff", 12);

TEST_F(CvctlHostile, AUnitsNameIsShownEscapedOnEveryOutput) {
  CSimUnit unit;
  unit.SetUnitName(kHostileName);
  StartUnit(std::move(unit));
  const std::string log = (m_dir / "support.log").string();
  const ChildResult text = RunProgram(CVCTL_PATH, Args({"--log", log, "info"}));
  ASSERT_EQ(text.exitCode, 0) << text.err;
  EXPECT_TRUE(Clean(text.out));
  EXPECT_TRUE(Clean(text.err));
  EXPECT_NE(text.out.find("\\x1B[2J\\x1B]0;x\\x07\\x7F\\xFF"), std::string::npos) << text.out;
  const std::string saved = Slurp(log);
  EXPECT_TRUE(Clean(saved));
  EXPECT_NE(saved.find("Unit: ZN-CV3200 '\\x1B[2J"), std::string::npos) << saved;

  const ChildResult json = RunProgram(CVCTL_PATH, Args({"--json", "info"}));
  ASSERT_EQ(json.exitCode, 0) << json.err;
  EXPECT_TRUE(Clean(json.out));
  EXPECT_NE(json.out.find("\\u001b[2J"), std::string::npos) << json.out;
  QJsonParseError error;
  QJsonDocument::fromJson(QByteArray::fromStdString(json.out), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << json.out;
}

TEST_F(CvctlHostile, AFilesDeviceNameIsShownEscaped) {
  const std::string file = Firmware(std::string("ZN\x1b[2J\x07\x9b", 8), 300);
  for (const bool json : {false, true}) {
    const ChildResult r = RunProgram(CVCTL_PATH, json ? std::vector<std::string>{"--json", "inspect", file}
                                                      : std::vector<std::string>{"inspect", file});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_TRUE(Clean(r.out));
    EXPECT_NE(r.out.find(json ? "ZN\\u001b[2J\\u0007\\u009b" : "ZN\\x1B[2J\\x07\\x9B"), std::string::npos) << r.out;
  }
}

TEST_F(CvctlHostile, AFifoDeviceDirectoryOrSocketIsRefusedAsTheFirmwareFile) {
  StartUnit(CSimUnit(SimModel::kCV3200, SimMode::kBootLoader));
  const fs::path fifo = m_dir / "f.znf", dir = m_dir / "d.znf", sock = m_dir / "s.znf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  fs::create_directory(dir);
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, sock.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  const std::vector<std::pair<std::string, std::string>> cases = {
      {fifo.string(), "a FIFO"}, {"/dev/zero", "a character device"}, {dir.string(), "a directory"},
      {sock.string(), "a socket"}};
  for (const auto& [path, kind] : cases) {
    SCOPED_TRACE(kind);
    for (const char* command : {"inspect", "flash"}) {
      const ChildResult r = RunProgram(CVCTL_PATH, Args({command, path}), 20);
      EXPECT_EQ(r.exitCode, 4) << command << ": " << r.err;
      EXPECT_NE(r.err.find(path + " is " + kind + ", not a regular file"), std::string::npos) << r.err;
    }
  }
  for (const auto& [path, kind] : cases) {  // an image to pack
    SCOPED_TRACE(kind);
    const std::string out = (m_dir / "packed.znf").string();
    const ChildResult r = RunProgram(CVCTL_PATH, {"pack", path, "--device", "ZN-CV3200", "--version", "2.00",
                                                  "--date", "2024-01-01", "-o", out}, 20);
    EXPECT_EQ(r.exitCode, 4) << r.err;
    EXPECT_NE(r.err.find(path + " is " + kind + ", not a regular file"), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(out));
  }
  ::close(s);
  EXPECT_FALSE(Heard("(ReadDN)"));  // refused before the unit was looked for
}

TEST_F(CvctlHostile, AFloodingUnitDoesNotBuryTheError) {
  CNoisyUnit unit(CSimUnit(), CNoisyUnit::Transport::kPty, CNoisyUnit::Noise::kFlood, CNoisyUnit::From::kStart);
  std::vector<std::string> args = unit.Where();
  args.insert(args.end(), {"--timeout", "4", "info"});
  const ChildResult r = RunProgram(CVCTL_PATH, args, 60);
  EXPECT_NE(r.exitCode, 0);
  std::size_t full = 0, lines = 0;
  for (std::size_t at = 0; (at = r.err.find("m_QueueRead FULL!", at)) != std::string::npos; ++at) ++full;
  for (const char c : r.err) lines += c == '\n';
  EXPECT_EQ(full, 1u) << r.err.substr(0, 2000);
  EXPECT_LE(lines, 12u) << r.err.substr(0, 2000);  // the first, a count a second, the error
  EXPECT_NE(r.err.find(" more overflows"), std::string::npos) << r.err.substr(0, 2000);
}

TEST_F(CvctlHostile, AUnitThatKeepsTalkingButNeverEchoesRightIsGivenUpOnAfterTenSeconds) {
  CNoisyUnit unit(NeverEchoingRight(), CNoisyUnit::Transport::kPty, CNoisyUnit::Noise::kChatter,
                  CNoisyUnit::From::kTransfer);
  const std::vector<std::string> args = FlashArgs(unit);
  // The guard kills cvctl after 45 s: the old give-up came after a minute.
  const ChildResult r = RunProgram(CVCTL_PATH, args, 45);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_NE(r.err.find("the transfer made no progress for 10 seconds"), std::string::npos) << r.err;
}

TEST_F(CvctlHostile, ASlowLineAt9600BaudStillCompletes) {
  StartUnit(CSimUnit(SimModel::kCV3200, SimMode::kBootLoader), 9600);
  const ChildResult r = RunProgram(CVCTL_PATH, Args({"--force", "flash", Firmware("ZN-CV3200", 3 * 256)}), 120);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Blocks(), 3);
}

// kB of a process's resident set ("VmRSS") or of its peak ("VmHWM"); 0 once it has gone.
long StatusKb(pid_t pid, const std::string& key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with(key + ":")) return std::stol(line.substr(key.size() + 1));
  return 0;
}

// A unit streaming without end in the middle of a transfer over TCP: cvctl's memory grows by no
// more than the link's bound and a constant while it lasts (until the no-progress guard ends the
// run).
TEST_F(CvctlHostile, AUnitStreamingOverTcpMidTransferCostsBoundedMemory) {
  CNoisyUnit unit(NeverEchoingRight(), CNoisyUnit::Transport::kTcp, CNoisyUnit::Noise::kFlood,
                  CNoisyUnit::From::kTransfer);
  // Under AddressSanitizer freed blocks wait in a quarantine of up to 256 MB, which would read as
  // growth: the child gets a small one (other builds ignore the variable).
  const char* asan = std::getenv("ASAN_OPTIONS");
  const std::string asanBefore = asan ? asan : "";
  ::setenv("ASAN_OPTIONS", (asanBefore + (asanBefore.empty() ? "" : ":") + "quarantine_size_mb=1").c_str(), 1);
  CChildProcess child(CVCTL_PATH, FlashArgs(unit));
  if (asan) ::setenv("ASAN_OPTIONS", asanBefore.c_str(), 1);
  else ::unsetenv("ASAN_OPTIONS");
  ASSERT_TRUE(child.Started());
  ASSERT_TRUE(Await([&] { return unit.NoiseSent() > 0; }));
  const long atStart = StatusKb(child.Pid(), "VmRSS");
  long peak = atStart;
  while (child.Running()) {
    peak = std::max(peak, StatusKb(child.Pid(), "VmHWM"));
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  const ChildResult r = child.Wait(45);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_GT(unit.NoiseSent(), 8ll << 20) << "the flood was too small to tell";
  EXPECT_LT(peak - atStart, 1024 + 16 * 1024)
      << "kB over the " << atStart << " kB at the flood's start, after " << unit.NoiseSent() << " bytes";
}

TEST_F(CvctlHostile, ASignalStopsTheUpdateSaysWhereTheUnitIsAndSavesTheLog) {
  struct Phase {
    const char* name;
    int signal;
    int exitCode;
    std::string where;
  };
  for (const Phase& p : {Phase{"identifying", SIGINT, 130, "interrupted: nothing was written"},
                         Phase{"transferring", SIGTERM, 143,
                               "interrupted: the unit is in its boot loader: run flash again"}}) {
    SCOPED_TRACE(p.name);
    const bool transferring = p.signal == SIGTERM;
    CSimUnit unit(SimModel::kCV3200, transferring ? SimMode::kBootLoader : SimMode::kApplication);
    if (!transferring) {
      SimFaults faults;
      faults.neverAnswer = {"ReadDN"};  // identification waits here
      unit.SetFaults(faults);
    }
    StartUnit(std::move(unit), transferring ? 19200 : 0);
    const std::string log = (m_dir / (std::string(p.name) + ".log")).string();
    const std::string file = Firmware("ZN-CV3200", 40 * 256);
    std::vector<std::string> args = Args({"--log", log, "flash", file});
    if (transferring) args.insert(args.begin(), "--force");
    CChildProcess child(CVCTL_PATH, args);
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(Await([&] { return transferring ? Blocks() >= 2 : Heard("(ReadDN)"); }));
    ::kill(child.Pid(), p.signal);
    const ChildResult r = child.Wait(30);
    EXPECT_EQ(r.exitCode, p.exitCode) << r.err;
    EXPECT_NE(r.err.find("cvctl: " + p.where + "\n"), std::string::npos) << r.err;
    const std::string saved = Slurp(log);
    EXPECT_NE(saved.find(p.where), std::string::npos) << saved;
    EXPECT_NE(saved.find("exit status " + std::to_string(p.exitCode)), std::string::npos) << saved;
    if (transferring) {  // the port was let go and the advice holds
      m_server->WithUnit([](CSimUnit& u) { u.SetFaults({}); });
      const ChildResult again = RunProgram(CVCTL_PATH, Args({"--force", "flash", file}));
      EXPECT_EQ(again.exitCode, 0) << again.err;
    }
    m_server.reset();
  }
}

// Ctrl-C on a fleet run: each unit's cvctl stops its unit cleanly and saves its section of the
// log, and the table still shows how each ended.
TEST_F(CvctlHostile, ASignalToAFleetRunReachesEveryUnitOnce) {
  std::vector<std::unique_ptr<CSimServer>> units;
  std::string list;
  for (int i = 0; i < 2; ++i) {
    SimServerOptions options;
    options.transport = SimServerOptions::Transport::kTcp;
    options.baud = 19200;
    units.push_back(std::make_unique<CSimServer>(options, CSimUnit(SimModel::kCV3200, SimMode::kBootLoader)));
    std::string error;
    ASSERT_TRUE(units.back()->Start(&error)) << error;
    list += (list.empty() ? "" : ",") + std::string("127.0.0.1:") + std::to_string(units.back()->Port());
  }
  const std::string log = (m_dir / "fleet.log").string();
  CChildProcess child(CVCTL_PATH, {"--tcp", list, "--timeout", "5", "--log", log, "--force", "flash",
                                   Firmware("ZN-CV3200", 40 * 256)});
  ASSERT_TRUE(Await([&] {
    for (auto& u : units)
      if (u->WithUnit([](CSimUnit& s) { return s.BlocksReceived(); }) < 1) return false;
    return true;
  }));
  ::kill(child.Pid(), SIGINT);
  const ChildResult r = child.Wait(30);
  EXPECT_EQ(r.exitCode, 130) << r.err;
  EXPECT_NE(r.err.find("cvctl: interrupted\n"), std::string::npos) << r.err;
  std::size_t rows = 0;
  for (std::size_t at = 0; (at = r.out.find("exit 130: interrupted: the unit is in its boot loader", at)) != std::string::npos; ++at)
    ++rows;
  EXPECT_EQ(rows, 2u) << r.out;
  const std::string saved = Slurp(log);
  std::size_t sections = 0;
  for (std::size_t at = 0; (at = saved.find("exit status 130", at)) != std::string::npos; ++at) ++sections;
  EXPECT_EQ(sections, 2u) << saved;
}

// Ctrl-C while the firmware server keeps the download waiting: the fetch is abandoned at once,
// nothing is written.
TEST_F(CvctlHostile, ASignalEndsAStalledDownload) {
  CLoopbackListener server(4);  // takes the connection into its backlog and never answers
  ASSERT_TRUE(server.Ok());
  const std::string out = (m_dir / "fetched.znf").string();
  CChildProcess child(CVCTL_PATH, {"fetch", "--model", "CV3200", "--server",
                                   "http://127.0.0.1:" + std::to_string(server.Port()), "-o", out});
  ASSERT_GE(server.Accept(20000), 0);
  ::kill(child.Pid(), SIGINT);
  const ChildResult r = child.Wait(20);
  EXPECT_EQ(r.exitCode, 130) << r.err;
  EXPECT_NE(r.err.find("cvctl: interrupted\n"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(out));
}

TEST_F(CvctlHostile, ASecondCtrlCEndsAtOnce) {
  CSimUnit unit;
  SimFaults faults;
  faults.neverAnswer = {"ReadDN"};
  unit.SetFaults(faults);
  StartUnit(std::move(unit));
  CChildProcess child(CVCTL_PATH, Args({"info"}));
  ASSERT_TRUE(Await([&] { return Heard("(ReadDN)"); }));
  ::kill(child.Pid(), SIGINT);
  ::kill(child.Pid(), SIGINT);
  const ChildResult r = child.Wait(30);
  EXPECT_EQ(r.exitCode, 130) << r.err;
}

}  // namespace
}  // namespace cv::robust
