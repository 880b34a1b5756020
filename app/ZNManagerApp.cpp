/*
 * Starts the program. The command line is split between Qt's own options and the program's, which
 * are parsed with CLI11 and answered with usage, version or an error before any display is opened.
 * Only then are the QApplication, the message loop, the message-box hook and the shared GUI
 * context set up. The context is given the ports and server from the command line, and the main
 * window runs modally until it closes.
 */
#include "app/ZNManagerApp.h"

#include <CLI/CLI.hpp>
#include <QApplication>
#include <algorithm>
#include <iostream>

#include "ProgramVersion.h"
#include "app/StartupProbe.h"
#include "app/ZNManagerDlg.h"
#include "gui/Artwork.h"
#include "gui/GuiContext.h"
#include "gui/GuiMessageBox.h"
#include "msg/qt/QtMessageLoop.h"

namespace cv::gui {

namespace {

// QApplication's own options, which it takes off the command line itself; those that take a value.
bool QtOption(const QString& arg, bool& takesValue) {
  // Example: "-style fusion" is skipped as two arguments and "-style=fusion" as one, because the
  // '=' already carries the value.
  static const QStringList withValue = {
      QStringLiteral("-platform"), QStringLiteral("-platformpluginpath"), QStringLiteral("-platformtheme"),
      QStringLiteral("-plugin"),   QStringLiteral("-qmljsdebugger"),      QStringLiteral("-style"),
      QStringLiteral("-stylesheet"), QStringLiteral("-session"),          QStringLiteral("-qwindowgeometry"),
      QStringLiteral("-qwindowtitle"), QStringLiteral("-qwindowicon"),    QStringLiteral("-display"),
      QStringLiteral("-geometry"), QStringLiteral("-title")};
  static const QStringList alone = {QStringLiteral("-reverse"), QStringLiteral("-widgetcount"),
                                    QStringLiteral("-nograb"), QStringLiteral("-dograb")};
  // The text before any '=', or the whole argument when it has none.
  const QString name = arg.section(QLatin1Char('='), 0, 0);
  takesValue = withValue.contains(name) && !arg.contains(QLatin1Char('='));
  // Options that take no value match only when written exactly, with no '='.
  return withValue.contains(name) || alone.contains(arg);
}

}  // namespace

AppOptions ParseAppOptions(const QStringList& arguments) {
  AppOptions options;
  // CLI11 takes the arguments without the program's name, last first; Qt's own stay for Qt.
  std::vector<std::string> ours;
  // Starts at 1 to drop the program's name.
  for (qsizetype i = 1; i < arguments.size(); ++i) {
    bool takesValue = false;
    if (QtOption(arguments[i], takesValue)) {
      // Skips the value that follows a Qt option, so it is not read as one of ours.
      if (takesValue) ++i;
      continue;
    }
    ours.push_back(arguments[i].toStdString());
  }
  std::reverse(ours.begin(), ours.end());

  CLI::App app("cvmanager", "cvmanager");
  app.set_help_flag();  // the help text is the program's own, for the man page
  // By default a repeated option keeps its last value; --port below overrides that to keep every
  // one.
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  app.add_option("--port", options.ports)
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check([](const std::string& v) { return v.empty() ? std::string("needs a path") : std::string(); });
  app.add_option("--server", options.server);
  // disable_flag_override makes a value such as --version=1 an error.
  app.add_flag("--version", options.version)->disable_flag_override();
  app.add_flag("-h,--help", options.help)->disable_flag_override();
  try {
    // Any parse error, including an unknown option, is kept as text instead of ending the program.
    app.parse(ours);
  } catch (const CLI::ParseError& e) {
    options.error = e.what();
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
  // A bad command line exits with status 2 and prints the usage on standard error.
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

  // Qt is given the untouched argc and argv and removes its own options itself.
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("cvmanager"));
  QApplication::setOrganizationName(QStringLiteral("Local AppWizard-Generated Applications"));
  QApplication::setWindowIcon(AppIcon());
  CQtMessageLoop loop;
  InstallGuiMessageBoxHook();
  CGuiContext context{loop};
  // Without --port the context keeps the port list it was built with.
  if (!options.ports.empty()) context.ports = options.ports;
  context.firmwareServer = options.server;

  CZNManagerDlg dialog(context);
  // Arming does nothing unless CV_STARTUP_PROBE is set in the environment.
  CStartupProbe::Arm(dialog);
  // Any non-negative result code from exec() counts as success.
  return dialog.exec() >= 0 ? 0 : 1;
}

}  // namespace cv::gui
