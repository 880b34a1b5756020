/*
 * Holds the help text for each cvctl command in a table keyed by the command word, and builds one
 * command's help page from its entry on request. The table is a function-local static, built on
 * the first lookup and only read afterwards. CommandHelpText is the only way in: it puts a fixed
 * usage prefix before the entry's usage and description, and a pointer to the global help after
 * them.
 */
#include "cli/CommandHelp.h"

#include <map>

namespace cv::cli {
namespace {

// One table entry. Both members point at string literals, so an entry owns no memory and copying
// the map's values copies only pointers.
struct CommandHelp {
  const char* usage;   // after "usage: cvctl [global options] "
  const char* about;   // what the command does, its options and its exit status where it differs
};

// Built once, on the first call, and never changed afterwards. Keys are command words exactly as
// typed, and the lookup is exact and case-sensitive, so "Flash" finds nothing. The parser's
// command table in CommandLine.cpp also lists "help", which has no entry here, so asking for its
// page comes back empty.
const std::map<std::string, CommandHelp>& Commands() {
  // Every description ends with a newline, and CommandHelpText relies on that for the blank line
  // before its closing line. A usage that needs two lines, as set's does, carries its own newline
  // and continuation indent.
  static const std::map<std::string, CommandHelp> commands = {
      {"info", {"info",
                "Shows the unit's identity, the versions of its boot loader, application and FPGA,\n"
                "the firmware's release date and the unit's clock.\n"}},
      {"flash", {"flash FILE.znf [--force] [--reinstall] [--allow-older] [--dry-run]",
                 "Updates the unit's firmware from FILE.znf: the unit restarts into its boot loader,\n"
                 "takes the image block by block and restarts into the new application. A unit\n"
                 "that already runs the file's version is left alone (\"already up to date\", exit\n"
                 "status 0); an older version is refused (exit status 6). A unit found in its boot\n"
                 "loader is always updated. Stopped (Ctrl-C) before the download began, a unit\n"
                 "sent to its boot loader by this run is returned to its application.\n\n"
                 "  --reinstall        write the file even if the unit runs that version\n"
                 "  --allow-older      write the file even if its version is older\n"
                 "  --dry-run          identify the unit, say what a flash would do (\"would\n"
                 "                     update\", \"up to date\", ...) and send nothing more\n"
                 "  --force            write a file made for the other model (refused otherwise,\n"
                 "                     exit status 5); the unit is not identified first, so its\n"
                 "                     version is not checked either\n"}},
      {"inspect", {"inspect FILE.znf",
                   "Shows a firmware file's header (model, version, date, size) and checks the\n"
                   "image against it. Needs no unit.\n"}},
      {"fetch", {"fetch [--model CV3100|CV3200] [-o FILE] [--server URL] [--ca-file PEM]",
                 "Downloads the newest firmware file.\n\n"
                 "  --model MODEL      the model to fetch for (default: the connected unit's)\n"
                 "  -o, --output FILE  where to save it\n"
                 "  --server URL       the download server\n"
                 "  --ca-file PEM      trust this certificate authority for https\n"}},
      {"get", {"get network|rs232|ir|rs232-out|trigger|sensors|status",
               "Reads one group of the unit's settings.\n"}},
      {"set", {"set unit-name NAME | clock | network ... | rs232-mode MODE | rs232 ... | ir-mode MODE |\n"
               "    ir|rs232-out|trigger CHANNEL|all VOLTS | sensor CHANNEL --mode ...",
               "Changes one group of the unit's settings.\n\n"
               "  set clock            from this computer's clock\n"
               "  set network --ip A.B.C.D --mask A.B.C.D --gateway A.B.C.D --tcp-port N\n"
               "  set rs232 --baud N --data 7|8 --parity none|odd|even --stop 1|2\n"
               "            --flow none|hardware\n"
               "  set sensor CHANNEL --mode port|video|audio|trigger [--video V] [--audio V]\n"
               "             [--trigger V]\n"}},
      {"calibrate", {"calibrate CHANNEL video|audio",
                     "Finds a sensor input's video or audio reference automatically.\n"}},
      {"defaults", {"defaults sensors",
                    "Puts every sensor input back to Port Mode with the default references.\n"}},
      {"pack", {"pack IMAGE --device NAME --firmware-version V --date YYYY-MM-DD -o FILE.znf",
                "Makes a firmware file from an image. Needs no unit.\n\n"
                "  --device NAME             the model the file is for (ZN-CV3100, ZN-CV3200)\n"
                "  --firmware-version V      the image's version (after pack, --version V too)\n"
                "  --date YYYY-MM-DD         the release date\n"
                "  -o, --output FILE.znf     the file to write\n"}},
      {"doctor", {"doctor",
                  "Explains why a unit on a serial port is not found: missing ports, permissions\n"
                  "(the dialout group) and other programs holding the port.\n"}},
      {"backup", {"backup [-o FILE|FOLDER]",
                  "Reads every setting the setup tabs show and saves them as a settings file\n"
                  "(JSON, see the README's \"Settings files\"). Without -o the file goes to stdout;\n"
                  "with a FOLDER it is named from the unit's name and address.\n"}},
      {"diff", {"diff FILE",
                "Shows, setting by setting, what differs between the settings file and the unit.\n"}},
      {"restore", {"restore FILE [--dry-run] [--with-network] [--with-name]",
                   "Writes the settings of FILE that differ from the unit's, in the order and with\n"
                   "the apply steps of the setup tabs, then reads them back. Refuses another model's\n"
                   "file, a newer schema or a value out of range before writing (exit status 2).\n\n"
                   "  --dry-run          print the commands it would send and send none\n"
                   "  --with-network     also write the network settings (last; the unit restarts)\n"
                   "  --with-name        also write the unit name\n\n"
                   "A unit that stops answering ends the restore with exit status 3; the report\n"
                   "names what was written before.\n"}},
  };
  // Returned by reference; the static outlives every caller, so no lookup copies the table.
  return commands;
}

}  // namespace

// Looks the word up once, then joins the prefix, the usage, a blank line, the description and the
// closing line. For diff the result is "Usage: cvctl [global options] diff FILE", a blank line,
// "Shows, setting by setting, ...", a second blank line made by the description's own final
// newline, and "Global options and exit statuses: cvctl --help".
std::optional<std::string> CommandHelpText(const std::string& command) {
  const auto it = Commands().find(command);
  // Any word without an entry, including the empty string, gives nullopt rather than a page.
  if (it == Commands().end()) return std::nullopt;
  return std::string("Usage: cvctl [global options] ") + it->second.usage + "\n\n" + it->second.about +
         "\nGlobal options and exit statuses: cvctl --help\n";
}

}  // namespace cv::cli
