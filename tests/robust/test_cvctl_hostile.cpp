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
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include "ChildProcess.h"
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
  ::close(s);
  EXPECT_FALSE(Heard("(ReadDN)"));  // refused before the unit was looked for
}

// A "unit" on a pseudo-terminal that sends bytes as fast as the line takes them.
class CFloodingUnit {
 public:
  CFloodingUnit() {
    char name[256];
    EXPECT_EQ(::openpty(&m_master, &m_slave, name, nullptr, nullptr), 0);
    m_path = name;
    m_thread = std::thread([this] {
      const std::string noise(4096, 'Z');
      while (!m_stop) {
        if (::write(m_master, noise.data(), noise.size()) < 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        char sink[4096];
        while (::read(m_master, sink, sizeof sink) > 0) {
        }
      }
    });
    ::fcntl(m_master, F_SETFL, O_NONBLOCK);
  }
  ~CFloodingUnit() {
    m_stop = true;
    m_thread.join();
    ::close(m_master);
    ::close(m_slave);
  }
  const std::string& Path() const { return m_path; }

 private:
  int m_master = -1, m_slave = -1;
  std::string m_path;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

TEST_F(CvctlHostile, AFloodingUnitDoesNotBuryTheError) {
  CFloodingUnit unit;
  const ChildResult r = RunProgram(CVCTL_PATH, {"--port", unit.Path(), "--timeout", "4", "info"}, 60);
  EXPECT_NE(r.exitCode, 0);
  std::size_t full = 0, lines = 0;
  for (std::size_t at = 0; (at = r.err.find("m_QueueRead FULL!", at)) != std::string::npos; ++at) ++full;
  for (const char c : r.err) lines += c == '\n';
  EXPECT_EQ(full, 1u) << r.err.substr(0, 2000);
  EXPECT_LE(lines, 12u) << r.err.substr(0, 2000);  // the first, a count a second, the error
  EXPECT_NE(r.err.find(" more overflows"), std::string::npos) << r.err.substr(0, 2000);
}

// A simulated unit on a pseudo-terminal of the test's own that, once a transfer has begun, also
// sends a stray byte every 50 ms: never silent, so the watchdog never fires, and never a block
// echoed right.
class CChatteringUnit {
 public:
  explicit CChatteringUnit(CSimUnit unit) : m_unit(std::move(unit)) {
    char name[256];
    EXPECT_EQ(::openpty(&m_master, &m_slave, name, nullptr, nullptr), 0);
    m_path = name;
    ::fcntl(m_master, F_SETFL, O_NONBLOCK);
    m_thread = std::thread([this] {
      auto lastNoise = std::chrono::steady_clock::now();
      while (!m_stop) {
        char in[512];
        const ssize_t n = ::read(m_master, in, sizeof in);
        std::string answer = n > 0 ? m_unit.Feed(std::string_view(in, static_cast<std::size_t>(n))) : "";
        const auto now = std::chrono::steady_clock::now();
        if (m_unit.TransferActive() && now - lastNoise > std::chrono::milliseconds(50)) {
          answer += '?';
          lastNoise = now;
        }
        if (!answer.empty() && ::write(m_master, answer.data(), answer.size()) < 0) break;
        if (n <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
      }
    });
  }
  ~CChatteringUnit() {
    m_stop = true;
    m_thread.join();
    ::close(m_master);
    ::close(m_slave);
  }
  const std::string& Path() const { return m_path; }

 private:
  CSimUnit m_unit;
  int m_master = -1, m_slave = -1;
  std::string m_path;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

TEST_F(CvctlHostile, AUnitThatKeepsTalkingButNeverEchoesRightIsGivenUpOnAfterTenSeconds) {
  CSimUnit sim(SimModel::kCV3200, SimMode::kBootLoader);
  SimFaults faults;
  faults.wrongEchoesFrom = 1;
  sim.SetFaults(faults);
  CChatteringUnit unit(std::move(sim));
  // The guard kills cvctl after 45 s: the old give-up came after a minute.
  const ChildResult r = RunProgram(
      CVCTL_PATH, {"--port", unit.Path(), "--timeout", "5", "--force", "flash", Firmware("ZN-CV3200", 1000)}, 45);
  EXPECT_EQ(r.exitCode, 3) << r.err;
  EXPECT_NE(r.err.find("the transfer made no progress for 10 seconds"), std::string::npos) << r.err;
}

TEST_F(CvctlHostile, ASlowLineAt9600BaudStillCompletes) {
  StartUnit(CSimUnit(SimModel::kCV3200, SimMode::kBootLoader), 9600);
  const ChildResult r = RunProgram(CVCTL_PATH, Args({"--force", "flash", Firmware("ZN-CV3200", 3 * 256)}), 120);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(Blocks(), 3);
}

// Waits (at most a minute) for cond, polling the unit.
bool Await(const std::function<bool()>& cond) {
  for (int i = 0; i < 6000; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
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
