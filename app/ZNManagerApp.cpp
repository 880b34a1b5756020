#include "app/ZNManagerApp.h"

#include <QApplication>
#include <iostream>

#include "ProgramVersion.h"
#include "app/StartupProbe.h"
#include "app/ZNManagerDlg.h"
#include "gui/Artwork.h"
#include "gui/GuiContext.h"
#include "gui/GuiMessageBox.h"
#include "msg/qt/QtMessageLoop.h"

namespace cv::gui {

AppOptions ParseAppOptions(const QStringList& arguments) {
  AppOptions options;
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    const QString& arg = arguments[i];
    const auto value = [&](const char* name) -> std::string {
      const QString prefix = QString::fromUtf8(name) + QLatin1Char('=');
      if (arg.startsWith(prefix)) return arg.mid(prefix.size()).toStdString();
      if (i + 1 < arguments.size()) return arguments[++i].toStdString();
      options.error = std::string(name) + " needs a value";
      return {};
    };
    if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
      options.help = true;
    } else if (arg == QLatin1String("--version")) {
      options.version = true;
    } else if (arg == QLatin1String("--port") || arg.startsWith(QLatin1String("--port="))) {
      std::string port = value("--port");
      if (!port.empty()) options.ports.push_back(std::move(port));
    } else if (arg == QLatin1String("--server") || arg.startsWith(QLatin1String("--server="))) {
      options.server = value("--server");
    } else if (!arg.startsWith(QLatin1Char('-'))) {
      options.error = "unexpected argument '" + arg.toStdString() + "'";
    } else if (!arg.startsWith(QLatin1String("-platform")) && !arg.startsWith(QLatin1String("-style"))) {
      options.error = "unknown option '" + arg.toStdString() + "'";
    }
    if (!options.error.empty()) break;
  }
  return options;
}

std::string AppUsageText() {
  return "Usage: cvmanager [--port PATH]... [--server URL]\n"
         "Finds a Corvane CV3100 or CV3200 unit on a USB serial port or over TCP/IP, updates its\n"
         "firmware and sets it up.\n\n"
         "Options:\n"
         "  --port PATH    scan this serial port instead of /dev/ttyACM0..14, /dev/ttyUSB0..14\n"
         "                 (repeatable; for example /dev/serial/by-id/... or a simulated unit)\n"
         "  --server URL   the firmware download server (default: $CV_FIRMWARE_SERVER or the\n"
         "                 maker's server; https unless the address says http://)\n"
         "  --version      print the version and exit\n"
         "  --help         print this text and exit\n\n"
         "The settings file ZN-CVXXXX.znd is kept in the working directory.\n";
}

std::string AppVersionText() { return std::string("cvmanager ") + kProgramVersion + "\n"; }

int CZNManagerApp::Run(int argc, char** argv) {
  // Options are read before the display is opened, so --help and --version work without one.
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  const AppOptions options = ParseAppOptions(arguments);
  if (!options.error.empty()) {
    std::cerr << "cvmanager: " << options.error << "\n" << AppUsageText();
    return 2;
  }
  if (options.help) {
    std::cout << AppUsageText();
    return 0;
  }
  if (options.version) {
    std::cout << AppVersionText();
    return 0;
  }

  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("cvmanager"));
  QApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
  QApplication::setWindowIcon(AppIcon());
  CQtMessageLoop loop;
  InstallGuiMessageBoxHook();
  CGuiContext context{loop};
  if (!options.ports.empty()) context.ports = options.ports;
  context.firmwareServer = options.server;

  CZNManagerDlg dialog(context);
  CStartupProbe::Arm(dialog);
  return dialog.exec() >= 0 ? 0 : 1;
}

}  // namespace cv::gui
