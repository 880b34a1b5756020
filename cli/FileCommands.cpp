/*
 * Carries out the cvctl commands that work on firmware files or the local ports rather than on a
 * flash run: inspecting a .znf file, fetching one from the firmware server, packing a raw image
 * into one, and diagnosing serial ports. Each checks its positional arguments first and fails with
 * kExitUsage before anything is read or sent, while unreadable, unfetchable or unwritable files
 * give kExitFileError. Results go through CReport, which prints text or JSON according to cl.json,
 * and every failure goes through Fail on err.
 */
#include "cli/FileCommands.h"

#include "link/PortDoctor.h"
#include "cli/Interrupt.h"
#include "cli/Report.h"
#include "cli/SetupSession.h"
#include "files/FirmwareFetch.h"
#include "files/FirmwareFile.h"
#include "files/RegularFile.h"
#include "protocol/PrintableText.h"

namespace cv::cli {

ExitCode RunInspect(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  if (cl.args.size() != 1) return Fail(err, kExitUsage, "inspect needs one FILE.znf");
  const FirmwareReadResult file = ReadFirmwareFile(cl.args[0]);
  if (!file.Ok()) return Fail(err, kExitFileError, cl.args[0] + ": " + file.reason);
  CReport report;
  report.Add("file", "File", cl.args[0]);
  report.Add("deviceName", "Device name", std::string(file.header.DeviceName()));
  report.Add("version", "Firmware version", std::string(file.header.Version()));
  report.Add("releaseDate", "Released date", std::string(file.header.ReleaseDate()));
  report.Add("imageSize", "Image size", QJsonValue(file.image.Size()), std::to_string(file.image.Size()) + " bytes");
  // Rounds up to whole 256-byte blocks: an image of 1000 bytes gives (1000 + 255) / 256 = 4
  // blocks, and an empty image gives 0.
  const int blocks = (file.image.Size() + 255) / 256;
  report.Add("blocks", "Blocks of 256 bytes", QJsonValue(blocks), std::to_string(blocks));
  // Only a successful ReadFirmwareFile reaches this line, so this field is always reported as yes.
  report.Add("wellFormed", "Well formed", QJsonValue(true), "yes");
  report.Print(out, cl.json);
  return kExitDone;
}

ExitCode RunFetch(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  if (!cl.args.empty()) return Fail(err, kExitUsage, "fetch takes options only: [--model CV3100|CV3200] [-o FILE]");
  const FirmwareModel* model = nullptr;
  if (cl.Has("--model")) {
    const std::string wanted = cl.Value("--model");
    // Either the search text or the device name is accepted; the loop does not stop at a match, so
    // if two entries matched, the later one in kFirmwareModels would win.
    for (const auto& m : kFirmwareModels) {
      if (wanted == m.searchText || wanted == m.deviceName) model = &m;
    }
    if (!model) return Fail(err, kExitUsage, "--model must be CV3100 or CV3200");
  }
  std::string serverReason;
  const std::string server = FirmwareServerAddress(cl.Value("--server"));
  // With --model given, the server address is checked before any network use, so a bad --server is
  // a usage error.
  if (model && !FirmwareUrl(server, *model, &serverReason)) return Fail(err, kExitUsage, serverReason);

  // Without --model the unit is asked; the session lives only in this block, so it is closed
  // before the download starts.
  if (!model) {
    // The model of the connected unit, as the firmware file page finds it.
    CSetupSession session(cl, err);
    std::string error;
    // Connect's own exit code, such as not found, is passed on unchanged.
    if (const ExitCode code = session.Connect(error); code != kExitDone) return Fail(err, code, error);
    model = SelectFirmwareModel(session.Unit().deviceName);
    if (!model) return Fail(err, kExitFileError, "the unit's name '" + session.Unit().deviceName + "' names no known model");
    // The server is checked here too, since the model was unknown at the earlier check.
    if (!FirmwareUrl(server, *model, &serverReason)) return Fail(err, kExitUsage, serverReason);
  }

  CWebGrab grab;
  if (cl.Has("--ca-file")) grab.SetCaFile(cl.Value("--ca-file"));
  FirmwareDownload download;
  // The fetch runs with grab.Cancel() as the way to stop it when the run is interrupted.
  RunInterruptible(
      [&] {
        download = FetchFirmware(grab, server, *model, [&](const std::string& status) {
          // Download status lines are shown only with --trace.
          if (cl.trace) err << "fetch: " << PrintableText(status) << "\n";
        });
      },
      [&] { grab.Cancel(); });
  if (!download.Successful()) {
    return Fail(err, kExitFileError, download.resultText + (download.detail.empty() ? "" : ": " + download.detail));
  }
  // Without -o the file is named after the model, in the current directory.
  const std::string path = cl.Has("-o") ? cl.Value("-o") : std::string(model->deviceName) + ".znf";
  std::string reason;
  // The file is written from the downloaded header's name, version and date, not from the model
  // table.
  if (!WriteFirmwareFile(path, download.header.DeviceName(), download.header.Version(),
                         download.header.ReleaseDate(), download.image.bytes, &reason)) {
    return Fail(err, kExitFileError, path + ": " + reason);
  }
  CReport report;
  report.Add("result", "Result", download.resultText);
  report.Add("url", "From", download.url);
  report.Add("file", "Saved as", path);
  report.Add("deviceName", "Device name", std::string(download.header.DeviceName()));
  report.Add("version", "Firmware version", std::string(download.header.Version()));
  report.Add("releaseDate", "Released date", std::string(download.header.ReleaseDate()));
  report.Print(out, cl.json);
  return kExitDone;
}

ExitCode RunPack(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  // Exactly one IMAGE and all four options are required.
  if (cl.args.size() != 1 || !cl.Has("--device") || !cl.Has("--firmware-version") || !cl.Has("--date") || !cl.Has("-o")) {
    return Fail(err, kExitUsage, "pack needs IMAGE --device NAME --firmware-version V --date YYYY-MM-DD -o FILE.znf");
  }
  std::vector<std::uint8_t> image;
  std::string reason;
  // The read is capped at kMaxFirmwareImageSize bytes.
  if (!ReadRegularFile(cl.args[0], kMaxFirmwareImageSize, image, reason)) {
    return Fail(err, kExitFileError, cl.args[0] + ": " + reason);
  }
  // The header is built here only to check the name, version, date and size; a rejected value is a
  // usage error and nothing is written.
  if (!MakeFirmwareHeader(cl.Value("--device"), cl.Value("--firmware-version"), cl.Value("--date"), image.size(), &reason)) {
    return Fail(err, kExitUsage, reason);
  }
  if (!WriteFirmwareFile(cl.Value("-o"), cl.Value("--device"), cl.Value("--firmware-version"), cl.Value("--date"), image,
                         &reason)) {
    return Fail(err, kExitFileError, cl.Value("-o") + ": " + reason);
  }
  CReport report;
  report.Add("file", "Written", cl.Value("-o"));
  report.Add("imageSize", "Image size", QJsonValue(static_cast<double>(image.size())), std::to_string(image.size()) + " bytes");
  report.Print(out, cl.json);
  return kExitDone;
}

ExitCode RunDoctorCommand(const CommandLine& cl, std::ostream& out, std::ostream& err) {
  if (!cl.args.empty()) return Fail(err, kExitUsage, "doctor takes no arguments");
  // The candidate ports come from the global options; DoctorPaths keeps its defaults.
  const DoctorReport report = RunDoctor(PortsOf(cl));
  if (cl.json) {
    QJsonArray ports;
    for (const auto& f : report.ports) {
      QJsonObject p;
      p.insert("path", QString::fromStdString(f.path));
      p.insert("byId", QString::fromStdString(f.byIdName));
      p.insert("opens", f.opens);
      p.insert("problem", QString::fromStdString(f.problem));
      ports.append(p);
    }
    QJsonArray warnings;
    for (const auto& w : report.warnings) warnings.append(QString::fromStdString(w));
    CReport r;
    // The labels are empty because this report is only printed as JSON.
    r.Add("ports", "", ports, "");
    r.Add("warnings", "", warnings, "");
    r.Print(out, true);
  } else {
    out << FormatDoctorReport(report);
  }
  // The command exits with kExitDone even when no port opens; the problems are in the report.
  return kExitDone;
}

}  // namespace cv::cli
