/*
 * Turns the command line into an Options value and holds the help text. ParseOptions walks the
 * arguments once from left to right, with a lambda that fetches an option's value from the next
 * argument, and checks numbers and passwords with two small helpers. Results collect in a local
 * Options that is moved to the caller only after the last argument has passed, so a usage error
 * leaves the caller's copy untouched. A single-valued option given twice keeps its last value,
 * while --shot-at, --usb and --hpk append to their lists.
 */
#include "Options.h"

#include <cstdlib>
#include <cstring>

#include <sys/stat.h>

#include "board/BootDevices.h"
#include "BoardForms.h"
#include "console/Display.h"

namespace sim {
namespace {

bool ParseUnsigned(const std::string &Text, uint64_t *Out) {
  // Eighteen digits reach at most 999999999999999999, well below 2^64, so the loop needs no
  // overflow check. Leading zeros count towards the length.
  if (Text.empty() || Text.size() > 18) return false;
  uint64_t V = 0;
  for (char C : Text) {
    // Signs, spaces and hex prefixes are refused here. For "42" V becomes 4, then 4 * 10 + 2 = 42.
    if (C < '0' || C > '9') return false;
    V = V * 10 + (uint64_t)(C - '0');
  }
  *Out = V;
  return true;
}

// An ATA password as the drive keeps it: 1 to 32 printable characters.
bool IsDrivePassword(const std::string &Text) {
  // The length is counted in bytes. The range below starts at 0x21, so a space is refused, and a
  // byte above 0x7F fails whether char is signed (negative, below 0x21) or unsigned (above 0x7E).
  if (Text.empty() || Text.size() > 32) return false;
  for (char C : Text)
    if (C < 0x21 || C > 0x7E) return false;
  return true;
}

}  // namespace

// The limits the help text names.
static_assert(host::kMaxDisplayResolution == 8192 && kMaxUsbDrives == 254);

// The limits are typed into the literal by hand; changing either constant trips the assertion
// above until the text is brought into line. The defaults and exit statuses named here have no
// such check.
const char *UsageText() {
  return "usage: x900sim [options]\n"
         "Runs the board simulator: the simulated firmware of the sample board loads the setup\n"
         "driver from the board's firmware volume and then plays the platform's boot manager.\n"
         "\n"
         "  --nvram FILE          NVRAM file to use and update (default: a fresh copy of the\n"
         "                        board's NVRAM in a temporary folder)\n"
         "  --trace FILE          write the firmware trace to FILE\n"
         "  --trace-stderr        also echo the trace to standard error\n"
         "  --headless            no window, even when a display is present\n"
         "  --reboots N           follow up to N resets into a next boot on the same NVRAM (default 0)\n"
         "  --max-ms N            end the run after N milliseconds of virtual time (0: no limit)\n"
         "  --script FILE         feed the timed input of FILE (see the README)\n"
         "  --screenshot FILE.png write the frame buffer to FILE.png when the run ends\n"
         "  --shot-at MS=FILE.png write the frame buffer at virtual time MS (repeatable)\n"
         "  --text-dump FILE      write the text console's grid to FILE when the run ends\n"
         "  --usb DIR             add a USB drive holding the files of DIR (repeatable, up to 254)\n"
         "  --hpk FILE            add a driver publishing the HII package list in FILE (repeatable)\n"
         "  --board-forms NAME    the board's setup drivers: standard (default), changed-tool (a newer\n"
         "                        Tool driver than the firmware build saw), addin (an add-in card's\n"
         "                        driver the build never saw), changed-tool+addin, or none\n"
         "  --dump-pages          once the setup driver has started, parse every formset and print\n"
         "                        its pages and controls on standard output, then end the run (halted)\n"
         "  --resolution WxH      start the display in mode WxH (at most 8192x8192)\n"
         "  --no-keycode-protocol leave out the firmware's key-code keyboard protocol\n"
         "  --no-pointer          leave out the pointer devices\n"
         "  --disk-lock USER[:MASTER]\n"
         "                        the board's SATA disk has the drive password USER (and the master\n"
         "                        password MASTER, which then can unlock it) and comes up locked;\n"
         "                        1 to 32 printable characters each, compared as given (the\n"
         "                        firmware sends the letters a to z in upper case)\n"
         "  --demo                show the graphical toolkit's demo scene instead of playing the\n"
         "                        boot manager (arrow keys move and turn, ESC ends it: 'halted')\n"
         "  --help                show this text\n"
         "\n"
         "The last line on standard error is 'end: ' and how the run ended:\n"
         "  booted <device path>  an OS loader took over                 exit status 0\n"
         "  error <text>          the simulator could not run            exit status 1\n"
         "  (usage errors)                                               exit status 2\n"
         "  halted                the firmware had nothing more to do    exit status 3\n"
         "  reset <type>          a reset that --reboots did not follow  exit status 4\n"
         "  time limit            --max-ms was reached                   exit status 5\n"
         "  signal <name>         SIGINT, SIGTERM or SIGHUP ended it     the process dies of it\n"
         "A file asked for (--trace, --screenshot, --shot-at, --text-dump, a script's shot)\n"
         "that could not be written is reported and makes the exit status 1.\n";
}

bool ParseOptions(int Argc, const char *const *Argv, Options *Out, std::string *Error) {
  Options O;
  for (int I = 1; I < Argc; I++) {
    std::string A = Argv[I];
    auto Value = [&](std::string *V) {
      if (I + 1 >= Argc) {
        *Error = A + " needs a value";
        return false;
      }
      *V = Argv[++I];
      return true;
    };
    std::string V;
    uint64_t N = 0;
    // Parsing goes on after --help, so a bad option further along still makes the call fail.
    if (A == "--help" || A == "-h") {
      O.Help = true;
    } else if (A == "--nvram") {
      if (!Value(&O.NvramPath)) return false;
    } else if (A == "--trace") {
      if (!Value(&O.TracePath)) return false;
    } else if (A == "--trace-stderr") {
      O.EchoTrace = true;
    } else if (A == "--headless") {
      O.Headless = true;
    } else if (A == "--reboots" || A == "--max-ms") {
      if (!Value(&V)) return false;
      if (!ParseUnsigned(V, &N)) {
        *Error = A + " takes a whole number, not '" + V + "'";
        return false;
      }
      if (A == "--reboots") {
        // Checked while N is still 64 bits wide, before the cast to unsigned could cut it down.
        if (N > 1000) {
          *Error = "--reboots takes at most 1000";
          return false;
        }
        O.Reboots = (unsigned)N;
      } else {
        O.MaxMs = N;
      }
    } else if (A == "--script") {
      if (!Value(&O.ScriptPath)) return false;
      struct stat St;
      // Only an existing folder is refused. When stat fails, as for a missing file, the path is
      // accepted at this stage.
      if (::stat(O.ScriptPath.c_str(), &St) == 0 && S_ISDIR(St.st_mode)) {
        *Error = "--script takes a file, not the folder '" + O.ScriptPath + "'";
        return false;
      }
    } else if (A == "--screenshot") {
      if (!Value(&O.ScreenshotPath)) return false;
    } else if (A == "--shot-at") {
      if (!Value(&V)) return false;
      size_t Eq = V.find('=');
      // The first '=' splits the value, so the file name may hold more of them: "500=a=b.png" is
      // time 500 and file "a=b.png". An empty name, as in "500=", is caught by Eq + 1 reaching the
      // end of the text.
      if (Eq == std::string::npos || !ParseUnsigned(V.substr(0, Eq), &N) || Eq + 1 == V.size()) {
        *Error = "--shot-at takes MS=FILE.png, not '" + V + "'";
        return false;
      }
      O.ShotsAt.emplace_back(N, V.substr(Eq + 1));
    } else if (A == "--text-dump") {
      if (!Value(&O.TextDumpPath)) return false;
    } else if (A == "--usb") {
      if (!Value(&V)) return false;
      // Tested before the list grows, so the 254th folder is accepted and the 255th refused.
      if (O.UsbFolders.size() == kMaxUsbDrives) {
        *Error = "--usb can be given at most " + std::to_string(kMaxUsbDrives) +
                 " times (the board's USB ports 1 to 255 but its own stick's)";
        return false;
      }
      O.UsbFolders.push_back(V);
    } else if (A == "--hpk") {
      if (!Value(&V)) return false;
      O.HpkFiles.push_back(V);
    } else if (A == "--board-forms") {
      if (!Value(&V)) return false;
      // The variant is parsed only to check the name; Options keeps the text itself. "none" is let
      // through without asking the parser.
      boardforms::BoardVariant Ignored;
      if (V != "none" && !boardforms::ParseBoardVariant(V, &Ignored)) {
        *Error = "--board-forms takes standard, changed-tool, addin, changed-tool+addin or none, not '" + V + "'";
        return false;
      }
      O.BoardForms = V;
    } else if (A == "--dump-pages") {
      O.DumpPages = true;
    } else if (A == "--resolution") {
      if (!Value(&V)) return false;
      size_t X = V.find('x');
      uint64_t W = 0, H = 0;
      // "1024x768" splits at index 4 into 1024 and 768. A second 'x' stays in the height's text
      // and fails as a non-digit. Zero is refused because a Width or Height of 0 in Options stands
      // for the board's default mode.
      if (X == std::string::npos || !ParseUnsigned(V.substr(0, X), &W) || !ParseUnsigned(V.substr(X + 1), &H) ||
          W == 0 || H == 0) {
        *Error = "--resolution takes WxH such as 1024x768, not '" + V + "'";
        return false;
      }
      // Has to come before the casts to 32 bits, which would turn 4294967297 into 1.
      if (W > host::kMaxDisplayResolution || H > host::kMaxDisplayResolution) {
        const std::string Max = std::to_string(host::kMaxDisplayResolution);
        *Error = "--resolution takes at most " + Max + "x" + Max + ", not '" + V + "'";
        return false;
      }
      O.Width = (uint32_t)W;
      O.Height = (uint32_t)H;
    } else if (A == "--no-keycode-protocol") {
      O.KeyCodeProtocol = false;
    } else if (A == "--no-pointer") {
      O.Pointer = false;
    } else if (A == "--disk-lock") {
      if (!Value(&V)) return false;
      size_t Colon = V.find(':');
      // Without a colon, substr(0, npos) yields the whole value as the user password. The first
      // colon divides, so only the master password can contain one: "a:b:c" gives "a" and "b:c".
      std::string User = V.substr(0, Colon), Master = Colon == std::string::npos ? "" : V.substr(Colon + 1);
      // The master password is checked only if a colon was given, so "USER" passes while "USER:"
      // is refused for its empty second half.
      if (!IsDrivePassword(User) || (Colon != std::string::npos && !IsDrivePassword(Master))) {
        *Error = "--disk-lock takes USER or USER:MASTER, each 1 to 32 printable characters without spaces";
        return false;
      }
      O.DiskUserPassword = User;
      O.DiskMasterPassword = Master;
    } else if (A == "--demo") {
      O.Demo = true;
    } else {
      *Error = "unknown option '" + A + "' (see --help)";
      return false;
    }
  }
  *Out = std::move(O);
  return true;
}

}  // namespace sim
