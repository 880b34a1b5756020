// The sensor tab's auto calibration through the engine, against a unit whose first status
// answer after each write comes late and goes out together with the answer to the next read.
// Every answer is one sample: each level is written after exactly five answers, and the level
// found is the one found when the answers come one at a time.
#include "engine_setup/SetupFixture.h"
#include "protocol/SensorCalibration.h"

namespace cv::test {
namespace {

constexpr int kChannel = 2;  // I/O 3
constexpr int kSignal = 10;  // detected at references up to 1.0 V
// The first reading after a write is taken while the new reference settles: from this level on
// it misses the signal, so the run of fully detected levels ends here.
constexpr int kSettleLevel = 6;

// Plays the sensor tab: every status notification is one sample, taken while it is handled, and
// the next level is requested at once. It starts calibrating on the first status it sees, as a
// "Set" pressed while the status poll runs would.
class CCalibratingTab final : public CWindow {
 public:
  explicit CCalibratingTab(IMessageLoop& loop) : m_loop(loop) {}

  void OnMessage(const Message& msg) override {
    if (msg.id == UM_REG_SENSOR_TAB) window = static_cast<WindowId>(msg.wParam);
    if (msg.id != UM_SENSOR_STATUS) return;
    texts.emplace_back(ReplyText(msg.wParam));
    if (!started) {
      started = true;
      Request(m_calibration.Start(kChannel, CSensorCalibration::Kind::kVideo).level);
      return;
    }
    if (!m_calibration.Running()) return;
    const auto action = m_calibration.OnStatus(SensorStatusByte(texts.back()));
    if (action.type == CSensorCalibration::Action::kRequest ||
        action.type == CSensorCalibration::Action::kFinished) {
      Request(action.level);
    }
    if (action.type == CSensorCalibration::Action::kFinished) found = action.level;
  }
  bool Running() const { return !started || m_calibration.Running(); }

  WindowId window = 0;
  bool started = false;
  std::vector<std::string> texts;  // every status text, as handled
  std::vector<int> requested;      // every level asked for, in order
  int found = 0;

 private:
  void Request(int level) {
    requested.push_back(level);
    m_loop.Post(window, UM_SENSOR_MODE1, kChannel, level);
  }

  IMessageLoop& m_loop;
  CSensorCalibration m_calibration;
};

struct Outcome {
  std::vector<int> requested;
  int found = 0;
  std::vector<int> answersPerLevel;  // status answers after each level's write, to the next
  std::vector<std::string> answersSent, textsHandled;  // during the calibration
};

class CalibrationBursts : public SetupEngineTest {
 protected:
  // The unit: I/O 3 detects while its video reference is at most kSignal; the first reading
  // after each write misses from kSettleLevel on. With `late`, that first answer is held back and
  // written together with the answer to the next read.
  void PlayUnit(bool late) {
    unit.overrideAnswer = [this, late](const std::string& cmd) -> std::optional<std::string> {
      if (cmd.rfind("(SaveSSM[3]", 0) == 0 || cmd.rfind("(SaveASV[3]<", 0) == 0) {
        if (cmd.rfind("(SaveASV", 0) == 0) {
          m_level = std::stoi(cmd.substr(12));
          m_answersPerLevel.push_back(0);
        }
        m_firstAfterWrite = true;
        return std::nullopt;
      }
      if (cmd != "(ReadSSS)") return std::nullopt;
      const bool detects = m_level <= kSignal && !(m_firstAfterWrite && m_level >= kSettleLevel);
      const std::string answer = detects ? "(04)" : "(00)";
      if (!m_answersPerLevel.empty()) {
        ++m_answersPerLevel.back();
        m_answersSent.push_back(answer.substr(1, 2));
      }
      const bool hold = late && m_firstAfterWrite && !m_answersPerLevel.empty();
      m_firstAfterWrite = false;
      if (hold) {
        m_held = answer;
        return std::string();
      }
      std::string out = m_held + answer;
      m_held.clear();
      return out;
    };
  }

  Outcome Calibrate(bool late) {
    CCalibratingTab tab(loop);
    const WindowId id = loop.AddWindow(tab, engine.Window());
    loop.Post(id, UM_REG_SENSOR_TAB, id, 0);
    loop.RunPending();
    ConnectSerial();
    PlayUnit(late);
    Request(UM_TAB_SELECTED, 5);
    EXPECT_GT(TickUntil([&] { return !tab.Running(); }, 5000), 0);
    // Stopped at the request of the result, which the last answer set off: every answer given
    // since the first level's write has been handled.
    Outcome run;
    run.requested = tab.requested;
    run.found = tab.found;
    run.answersPerLevel = m_answersPerLevel;
    run.answersSent = m_answersSent;
    if (!tab.texts.empty()) run.textsHandled.assign(tab.texts.begin() + 1, tab.texts.end());
    loop.RemoveWindow(id);
    return run;
  }

 private:
  int m_level = 0;
  bool m_firstAfterWrite = false;
  std::string m_held;
  std::vector<int> m_answersPerLevel;
  std::vector<std::string> m_answersSent;
};

TEST_F(CalibrationBursts, OneAtATimeSettlesInTheMiddleOfTheDetectedRun) {
  const Outcome run = Calibrate(false);
  // Levels 1..5 detect five times out of five; level 6 misses once: (0 + 4 + 1) / 2 = 2.
  EXPECT_EQ(run.requested, (std::vector<int>{1, 2, 3, 4, 5, 6, 3}));
  EXPECT_EQ(run.found, 3);
  EXPECT_EQ(run.answersPerLevel, std::vector<int>(run.requested.size() - 1, 5));
}

TEST_F(CalibrationBursts, EveryAnswerOfABurstIsASampleWithItsOwnText) {
  const Outcome late = Calibrate(true);
  ASSERT_FALSE(late.requested.empty());
  EXPECT_EQ(late.requested, (std::vector<int>{1, 2, 3, 4, 5, 6, 3}));
  EXPECT_EQ(late.found, 3);
  // The next level was written after exactly five answers at each level, the first two of them
  // in one burst.
  EXPECT_EQ(late.answersPerLevel, std::vector<int>(late.requested.size() - 1, 5));
  // The page read each answer's own text, in the order the unit gave them.
  EXPECT_EQ(late.textsHandled, late.answersSent);
}

}  // namespace
}  // namespace cv::test
