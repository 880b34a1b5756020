// The sensor tab's writes: one channel, the defaults of all channels, and the auto calibration.
#include "cli/Report.h"
#include "cli/SetupCommands.h"
#include "cli/SetupRequests.h"
#include "protocol/SettingValues.h"
#include "protocol/SensorCalibration.h"

namespace cv::cli {

// Sets one channel's mode and three references and saves them with UM_SAVE_SENSOR. Each reference
// comes from its option, else from the value just read from the unit, else a fixed default. The
// report shows what was sent.
ExitCode SetSensorChannel(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  std::string error;
  if (cl.args.size() != 2) return Fail(err, kExitUsage, "set sensor needs CHANNEL --mode MODE");
  // args[0] is the word "sensor", so the channel is the second argument; the result is zero-based,
  // and the reports add 1.
  const auto channel = ParseChannel(cl.args[1], false, error);
  if (!channel) return Fail(err, kExitUsage, error);
  const auto mode = kSensorModes.Find(cl.Value("--mode"));
  if (!mode) return Fail(err, kExitUsage, "--mode must be one of port, video, audio, trigger");
  std::optional<int> refs[3];
  const char* refOptions[3] = {"--video", "--audio", "--trigger"};
  // Each given reference is parsed against kSensorLevels before any connection, and a bad one
  // fails with usage, prefixed by its option, such as "--audio: ".
  for (int i = 0; i < 3; ++i) {
    if (!cl.Has(refOptions[i])) continue;
    refs[i] = ParseLevel(cl.Value(refOptions[i]), kSensorLevels, error);
    if (!refs[i]) return Fail(err, kExitUsage, std::string(refOptions[i]) + ": " + error);
  }
  RequestBuffers buffers;
  CSetupSession session(cl, err);
  if (const ExitCode code = Connected(session, err); code != kExitDone) return code;
  // The model is known only after connecting, so this check sits after Connected and before any
  // read or write.
  if (session.Cv3100()) return Fail(err, kExitUsage, "a CV3100 has no sensor inputs");
  if (const ExitCode code = session.ReadTab(kTabSensor, error); code != kExitDone) return Fail(err, code, error);
  TabValues& v = session.Values();
  const auto c = static_cast<std::size_t>(*channel);
  // buffers is declared before session, so it is destroyed after it; r's address goes with the
  // request as its LParam.
  SensorChannelSettings& r = buffers.sensor[c];
  r.ssm = *mode;
  // Option first, then the read value, then the default: with no --video and nothing read, asv is
  // 4, shown as 0.4 V because levels are tenths of a volt.
  r.asv = refs[0].value_or(v.asv[c].value_or(4));
  r.asa = refs[1].value_or(v.asa[c].value_or(5));
  r.tsm = refs[2].value_or(v.tsm[c].value_or(25));
  // Clearing every saved flag first means the wait below can only end on a confirmation that
  // arrives after this save.
  v.ssmSaved = {};
  const ExitCode code = session.Request(kTabSensor, UM_SAVE_SENSOR, static_cast<WParam>(*channel),
                                        reinterpret_cast<LParam>(&r), [&] { return v.ssmSaved[c]; }, error);
  if (code != kExitDone) return Fail(err, code, error);
  CReport report;
  report.Add("channel", "I/O", QJsonValue(*channel + 1), std::to_string(*channel + 1));
  report.Add("mode", "Mode", std::string(kSensorModes.NameAt(r.ssm)));
  report.Add("video", "Video reference", QJsonValue(r.asv / 10.0), FormatLevel(r.asv) + " V");
  report.Add("audio", "Audio reference", QJsonValue(r.asa / 10.0), FormatLevel(r.asa) + " V");
  report.Add("trigger", "Trigger reference", QJsonValue(r.tsm / 10.0), FormatLevel(r.tsm) + " V");
  report.Print(out, cl.json);
  return kExitDone;
}

// Runs the auto calibration of one channel. CSensorCalibration picks each next level from a status
// sample, the session posts it, and the loop waits sample by sample until the calibration stops.
// If a level was found, the command then waits until the unit holds it.
ExitCode RunCalibrate(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  std::string error;
  if (cl.args.size() != 2) return Fail(err, kExitUsage, "calibrate needs CHANNEL video|audio");
  // Here the arguments are CHANNEL and kind, so the channel is args[0].
  const auto channel = ParseChannel(cl.args[0], false, error);
  if (!channel) return Fail(err, kExitUsage, error);
  if (cl.args[1] != "video" && cl.args[1] != "audio") return Fail(err, kExitUsage, "calibrate: the kind is video or audio");
  const auto kind = cl.args[1] == "video" ? CSensorCalibration::Kind::kVideo : CSensorCalibration::Kind::kAudio;
  // Every level request of this run uses the same message: UM_SENSOR_MODE1 for video,
  // UM_SENSOR_MODE2 for audio.
  const unsigned request = kind == CSensorCalibration::Kind::kVideo ? UM_SENSOR_MODE1 : UM_SENSOR_MODE2;

  CSetupSession session(cl, err);
  if (const ExitCode code = Connected(session, err); code != kExitDone) return code;
  if (session.Cv3100()) return Fail(err, kExitUsage, "a CV3100 has no sensor inputs");
  if (const ExitCode code = session.ReadTab(kTabSensor, error); code != kExitDone) return Fail(err, code, error);

  using Action = CSensorCalibration::Action;
  CSensorCalibration calibration;
  // last starts as a wait, so a calibration that stops without a finish is reported as not found.
  Action last{Action::kWait, 0};
  int levelWritten = 0;
  int samples = 0;
  bool resultWritten = false;
  TabValues& v = session.Values();
  const auto c = static_cast<std::size_t>(*channel);
  // Records the level as levelWritten and clears the channel's saved flag before posting, so a
  // later true flag belongs to this post.
  const auto requestLevel = [&](int level) {
    levelWritten = level;
    v.ssmSaved[c] = false;
    session.Post(kTabSensor, request, static_cast<WParam>(*channel), level);
  };
  // Every status notification is one sample, taken while it is handled, as on the tab: two
  // answers that arrive together are two samples, each with its own text, and the next level is
  // asked for as soon as the calibration wants it.
  session.OnSensorStatus([&](std::string_view text) {
    // Samples count only while the calibration runs; afterwards a status seen once the finished
    // level's save is confirmed marks the result as written.
    if (calibration.Running()) {
      ++samples;
      last = calibration.OnStatus(SensorStatusByte(text));
      // Both a request and a finish post a level; on a finish that level is the result and is
      // written the same way as a trial level.
      if (last.type == Action::kRequest || last.type == Action::kFinished) requestLevel(last.level);
    } else if (last.type == Action::kFinished && v.ssmSaved[c]) {
      // The status read follows the result's two writes: both are in the unit.
      resultWritten = true;
    }
  });
  // Start gives the first level; the status handler is already in place when it is posted.
  requestLevel(calibration.Start(*channel, kind).level);
  ExitCode code = kExitDone;
  // Each pass waits for at least one new sample or for the calibration to stop; any code other
  // than kExitDone ends the loop.
  while (code == kExitDone && calibration.Running()) {
    const int seen = samples;
    code = session.Wait([&] { return samples > seen || !calibration.Running(); }, error);
  }
  // After a finish, resultWritten becomes true only through the handler, after the save has been
  // confirmed.
  if (code == kExitDone && last.type == Action::kFinished) {
    code = session.Wait([&] { return resultWritten; }, error);
  }
  // The handler captures locals by reference, so it is removed before they go out of scope.
  session.OnSensorStatus({});
  if (code != kExitDone) return Fail(err, code, error);
  // When not found, levelWritten still reports the last level that was tried.
  const bool found = last.type == CSensorCalibration::Action::kFinished;
  CReport report;
  report.Add("channel", "I/O", QJsonValue(*channel + 1), std::to_string(*channel + 1));
  report.Add("found", "Result", QJsonValue(found), found ? "reference found" : "no level detected the signal reliably");
  report.Add("level", "Reference written", QJsonValue(levelWritten / 10.0), FormatLevel(levelWritten) + " V");
  report.Print(out, cl.json);
  return kExitDone;
}

// Writes the same settings to all eight sensor channels in one UM_SAVE_SENSOR_ALL request and
// waits until every channel has confirmed.
ExitCode RunDefaults(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  if (cl.args.size() != 1 || cl.args[0] != "sensors") return Fail(err, kExitUsage, "defaults needs: sensors");
  RequestBuffers buffers;
  // The same four values go to every channel; the report line below states what they mean on the
  // unit.
  for (auto& s : buffers.sensor) s = SensorChannelSettings{0, 5, 3, 25};
  CSetupSession session(cl, err);
  if (const ExitCode code = Connected(session, err); code != kExitDone) return code;
  if (session.Cv3100()) return Fail(err, kExitUsage, "a CV3100 has no sensor inputs");
  std::string error;
  if (const ExitCode code = session.ReadTab(kTabSensor, error); code != kExitDone) return Fail(err, code, error);
  TabValues& v = session.Values();
  // All(v.ssmSaved) turns true only when every channel has confirmed, so all flags are cleared
  // first.
  v.ssmSaved = {};
  const ExitCode code = session.Request(kTabSensor, UM_SAVE_SENSOR_ALL, 0, reinterpret_cast<LParam>(buffers.sensor),
                                        [&] { return All(v.ssmSaved); }, error);
  if (code != kExitDone) return Fail(err, code, error);
  CReport report;
  report.Add("result", "Sensors", "all eight inputs in Port Mode; video +0.5 V, audio +0.3 V, trigger +2.5 V");
  report.Print(out, cl.json);
  return kExitDone;
}

}  // namespace cv::cli
