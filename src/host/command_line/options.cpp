#include "host/command_line/options.h"

#include <CLI/CLI.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <ostream>
#include <set>
#include <utility>

#include "host/support/command_line_parse.h"
#include "host/support/number_rule.h"
#include "host/support/shift_jis.h"

namespace yomitas::host {
namespace {

// The window's whole scales of the 640 x 400 screen.
constexpr IntegerRange kScaleRange{1, 8};

constexpr const char* kKeyMap = R"(Keys in the window (host key -> PC-98 key):
  letters, digits, punctuation  typed as on a JIS keyboard, with SHIFT and CTRL
  Return Esc Backspace Tab Space  RETURN ESC BS TAB SPACE
  arrow keys                    the four arrows
  Insert, Delete                INS, DEL
  Home, End                     HOME/CLR, HELP
  Page Down, Page Up            ROLL UP, ROLL DOWN
  Pause                         STOP
  Print Screen, F12             COPY (the program prints the screen)
  F1 .. F10                     f1 .. f10
  Henkan, Muhenkan              XFER, NFER
  Shift, Ctrl                   SHIFT, CTRL (Ctrl+C is also a break)
  input method text             Shift-JIS bytes, as a front-end processor
                                types them
  mouse motion and buttons      the PC-98 mouse
Host keys:
  Alt+Return                    fullscreen on/off
  Alt+S                         screenshot to screenshot-NNN.png in the
                                current directory
  Alt+Q, closing the window     switch the machine off

Colour scales (the menu's second item steps through them, 1 to 5 and round):
  1 grey     black to white in 16 steps
  2 rainbow  blue, green, yellow, red
  3 hot      black, red, yellow, white
  4 green    black, green, yellow, white
  5 blue     black, blue, cyan, white
)";

constexpr const char* kScriptAndStatus = R"(
Key script (--headless --keys FILE|-): UTF-8, tokens between blanks or new
lines, # comments.
  ESC RETURN BS TAB SPACE XFER NFER ROLLUP ROLLDOWN INS DEL UP LEFT RIGHT
  DOWN HOME HELP STOP COPY F1..F10
                     tap a key (released at the next idle); NAME*N taps it
                     N times; SHIFT+NAME, CTRL+NAME with the modifier held;
                     SHIFT+C, CTRL+C with a character C of the JIS keyboard
                     (CTRL+A, SHIFT+1)
  "text"             typed in one burst (\" and \\ escape)
  HOLD NAME, RELEASE NAME  keep a key down across idles, let it go
  MOUSE LEFT|RIGHT|BOTH    click
  MOUSE MOVE DX DY         move, in screen pixels (+y down)
  WAIT MS                  let time pass on the virtual clock (at most a day)
  SNAP NAME                write NAME.png .txt .idx.pgm .json into --out
                           (not final)
  The end of the script switches the machine off; final.* is written
  whenever a run ends.

yomitas FOLDER shows FOLDER as the program's data directory, A:\ECHODATA\
(below the base directory --program gives); yomitas FILE.IMG does so with
the file's folder and reads and draws the file at start, as if chosen in the
chooser. yomitas render shows each image under A:\ instead.

yomitas render [options] --out DIR FILE.IMG|DIR...  renders every image to a
  PNG of the viewer's screen through the same keys on the stand-in machine
  (yomitas render --help lists its options).

yomitas export --format dicom|nifti|tiff|png|csv|none [options] --out DIR
  FILE.IMG|DIR...  writes every image's counts, unchanged (yomitas export
  --help lists its options).

Short options: render and export take -o for --out, -j for --jobs, -r for
  --recursive, and export -f for --format. The viewer's own options above
  have none, as the stand-in machine's are all spelt out.

Exit status: 0 the program ended or the machine was switched off; 1 any
  other failure; 2 a usage error, a folder or file that cannot be opened, or
  a malformed key script; 3 the program's machine test refused the machine
  (--machine no-extended or switched-off); any other status the program
  ended with.
)";

platform::DriveMapping parseDrive(const std::string& mapping) {
  if (mapping.size() < 3 || mapping[1] != '=') {
    throw UsageError{"--drive " + mapping + ": expected X=DIR"};
  }
  const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(mapping[0])));
  if (letter < 'A' || letter > 'O') {
    throw UsageError{"--drive " + mapping + ": the drive letter must be A to O"};
  }
  const std::filesystem::path directory = mapping.substr(2);
  std::error_code error;
  if (!std::filesystem::is_directory(directory, error)) {
    throw UsageError{"--drive " + mapping + ": " + directory.string() + " is not a directory"};
  }
  // The program lists and opens files there: a directory it cannot read is refused now.
  std::filesystem::directory_iterator listing(directory, error);
  if (error) {
    throw UsageError{"--drive " + mapping + ": " + directory.string() +
                     " cannot be read: " + error.message()};
  }
  return {letter, std::filesystem::absolute(directory)};
}

std::vector<platform::DriveMapping> drivesFrom(const std::vector<std::string>& mappings,
                                               const std::filesystem::path& samples) {
  std::vector<platform::DriveMapping> drives;
  std::set<char> letters;
  for (const auto& mapping : mappings) {
    drives.push_back(parseDrive(mapping));
    if (!letters.insert(drives.back().letter).second) {
      throw UsageError{"--drive " + mapping + ": drive " + std::string(1, drives.back().letter) +
                       ": is given twice"};
    }
  }
  if (!letters.contains('A')) {
    drives.insert(drives.begin(), platform::DriveMapping{'A', samples});
  }
  return drives;
}

// The program's path as the program holds it: Shift-JIS bytes.
std::string shiftJisPath(const std::string& utf8) {
  std::size_t bad_at = 0;
  const auto code_points = decodeUtf8(utf8, bad_at);
  if (!code_points) {
    throw UsageError{"--program " + utf8 + ": not valid UTF-8"};
  }
  ShiftJisConverter converter;
  std::string bytes;
  for (const char32_t c : *code_points) {
    const auto sjis = converter.bytesFor(c);
    if (sjis.empty()) {
      throw UsageError{"--program " + utf8 + ": has a character with no Shift-JIS code"};
    }
    bytes.append(sjis.begin(), sjis.end());
  }
  return bytes;
}

// The nearest of the path and its parents that exists (the current directory for a relative path
// none of whose parents exist).
std::filesystem::path nearestExisting(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::path at = path;
  while (!at.empty() && !std::filesystem::exists(std::filesystem::symlink_status(at, error))) {
    at = at.parent_path();
  }
  return at.empty() ? std::filesystem::path(".") : at;
}

std::string writeProblem(const std::filesystem::path& path) {
  return ::access(path.c_str(), W_OK | X_OK) == 0 ? std::string() : std::strerror(errno);
}

// --pages: a directory that can be written, or one that can be created where its nearest existing
// parent is a directory that can be written.
void checkPagesDirectory(const std::filesystem::path& pages) {
  const std::filesystem::path existing = nearestExisting(pages);
  std::error_code error;
  if (!std::filesystem::is_directory(existing, error)) {
    throw UsageError{"--pages " + pages.string() + ": " + existing.string() +
                     " is not a directory"};
  }
  if (const std::string problem = writeProblem(existing); !problem.empty()) {
    throw UsageError{"--pages " + pages.string() + ": " + existing.string() +
                     " cannot be written: " + problem};
  }
}

// --printer: a file that can be appended to, or one that can be made in an existing directory.
void checkPrinterFile(const std::filesystem::path& file) {
  std::error_code error;
  const auto status = std::filesystem::status(file, error);
  if (error && error != std::errc::no_such_file_or_directory) {
    // A loop of links, a parent that cannot be searched: it could not be opened either.
    throw UsageError{"--printer " + file.string() + ": cannot be opened: " + error.message()};
  }
  if (std::filesystem::exists(status)) {
    if (std::filesystem::is_directory(status)) {
      throw UsageError{"--printer " + file.string() + ": is a directory"};
    }
    if (::access(file.c_str(), W_OK) != 0) {
      throw UsageError{"--printer " + file.string() +
                       ": cannot be written: " + std::strerror(errno)};
    }
    return;
  }
  // A link to a file not there yet makes the file where the link points.
  std::filesystem::path made = file;
  if (std::filesystem::is_symlink(std::filesystem::symlink_status(file, error))) {
    const std::filesystem::path target = std::filesystem::read_symlink(file, error);
    made = target.is_absolute() ? target : file.parent_path() / target;
  }
  const std::filesystem::path parent =
      made.parent_path().empty() ? std::filesystem::path(".") : made.parent_path();
  if (!std::filesystem::is_directory(parent, error)) {
    throw UsageError{"--printer " + file.string() + ": " + parent.string() + " is not a directory"};
  }
  if (const std::string problem = writeProblem(parent); !problem.empty()) {
    throw UsageError{"--printer " + file.string() + ": " + parent.string() +
                     " cannot be written: " + problem};
  }
}

// FOLDER or FILE.IMG: there, and readable, as the DOS layer will read it.
std::filesystem::path checkOpenPath(const std::string& given) {
  std::filesystem::path path = given;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    throw UsageError{path.string() + ": cannot be opened: " + std::strerror(errno)};
  }
  std::error_code error;
  const auto readFolder = [&](const std::filesystem::path& folder) {
    std::filesystem::directory_iterator listing(folder, error);
    if (error) {
      throw UsageError{folder.string() + ": the folder cannot be read: " + error.message()};
    }
  };
  if (S_ISDIR(info.st_mode)) {
    readFolder(path);
    return path;
  }
  if (!S_ISREG(info.st_mode)) {
    throw UsageError{path.string() + ": is neither a folder nor a regular file"};
  }
  // The DOS layer opens nothing without a read bit, not even for root.
  const int fd = (info.st_mode & 0444) == 0 ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    throw UsageError{
        path.string() + ": cannot be read: " +
        ((info.st_mode & 0444) == 0 ? "it has no read permission" : std::strerror(errno))};
  }
  ::close(fd);
  readFolder(path.has_parent_path() ? path.parent_path() : std::filesystem::path("."));
  return path;
}

// The folder a file is in, as the file system knows it (device and inode), to tell whether two
// files share one whatever their paths say.
std::pair<dev_t, ino_t> folderOf(const std::filesystem::path& file) {
  const std::filesystem::path folder =
      file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) {
    throw UsageError{file.string() + ": cannot be opened: " + std::strerror(errno)};
  }
  return {info.st_dev, info.st_ino};
}

// What is opened: the one folder or file given, or of several files of one folder (the shell's
// *.IMG) the first, so that the chooser opens in their folder with it drawn.
std::filesystem::path openedPath(const std::vector<std::string>& paths) {
  const auto listed = [&paths] {
    return " (" + paths[0] + ", " + paths[1] + (paths.size() > 2 ? ", ...)" : ")");
  };
  for (const std::string& path : paths) {
    std::error_code error;
    if (paths.size() > 1 && std::filesystem::is_directory(path, error)) {
      throw UsageError{"one FOLDER, or FILE.IMG files of one folder, are opened, not " +
                       std::to_string(paths.size()) + listed()};
    }
  }
  std::filesystem::path first = checkOpenPath(paths.front());
  for (std::size_t k = 1; k < paths.size(); ++k) {
    if (folderOf(paths[k]) != folderOf(first)) {
      throw UsageError{paths.front() + " and " + paths[k] +
                       " are in different folders: the files given together must share one, "
                       "which the chooser opens"};
    }
  }
  return first;
}

// The commands that come before their options; any other first word is an option or the folder
// or file to open.
const std::vector<std::string>& commandNames() {
  static const std::vector<std::string> names = {"render", "export"};
  return names;
}

// A first word that can only have been meant as a command, since it is no option and no folder
// or file that is there, and no name spelt as a path (with a '/' or a '.'), is refused before
// anything else is looked at, with the command it is nearest to.
void refuseUnknownCommand(int argc, const char* const* argv) {
  if (argc < 2) {
    return;
  }
  const std::string word = argv[1];
  std::error_code error;
  if (word.empty() || word.starts_with('-') || word.find_first_of("/.") != std::string::npos ||
      std::filesystem::exists(std::filesystem::symlink_status(word, error))) {
    return;
  }
  const auto nearest = nearestWord(word, commandNames());
  throw UsageError{"unknown command \"" + word + "\"" +
                   (nearest ? " (did you mean " + *nearest + "?)"
                            : " (the commands are render and export), and no folder or file of "
                              "that name is here")};
}

// Where pages go when the program is started from the desktop: the user's pictures folder (as
// xdg-user-dir names it; $HOME/Pictures without it), in yomitas/ there. The working directory
// of a desktop launch is one the user never chose, and often one they cannot find.
std::filesystem::path desktopPagesDirectory() {
  std::string folder;
  if (FILE* answer = ::popen("xdg-user-dir PICTURES 2>/dev/null", "r")) {
    std::array<char, 4096> line{};
    if (std::fgets(line.data(), static_cast<int>(line.size()), answer) != nullptr) {
      folder = line.data();
    }
    ::pclose(answer);
  }
  while (!folder.empty() && (folder.back() == '\n' || folder.back() == '\r')) {
    folder.pop_back();
  }
  if (!folder.starts_with('/')) {
    const char* home = std::getenv("HOME");
    folder = std::string(home != nullptr ? home : "") + "/Pictures";
  }
  return std::filesystem::path(folder) / "yomitas";
}

}  // namespace

CommandLine parseCommandLine(int argc, const char* const* argv, std::ostream& out,
                             std::ostream& err) {
  CommandLine line;
  HostOptions& options = line.options;
  const std::filesystem::path samples = bundledSampleDirectory(argc > 0 ? argv[0] : "");
  CLI::App app{"yomitas: the count-image viewer on a stand-in NEC PC-98 (window or headless)",
               "yomitas"};
  app.set_version_flag("--version", std::string("yomitas ") + YOMITAS_VERSION);
  useOurHelp(app);

  std::vector<std::string> drive_specs;
  app.add_option("--drive", drive_specs,
                 "show host directory DIR as drive X: (A to O); repeatable; A: is the bundled "
                 "samples unless given (" +
                     samples.string() + ")")
      ->type_name("X=DIR")
      ->allow_extra_args(false);  // one X=DIR each time: a folder after it stays the folder
  app.add_option("--program", options.program_path,
                 "the program's DOS path, from which its base directory is derived")
      ->type_name("DOSPATH")
      ->capture_default_str();
  const std::map<std::string, platform::GraphicsVariant> machines{
      {"normal", platform::GraphicsVariant::kExtended},
      {"no-extended", platform::GraphicsVariant::kNoExtended},
      {"switched-off", platform::GraphicsVariant::kSwitchedOff}};
  std::string machine = "normal";
  app.add_option("--machine", machine,
                 "normal: extended graphics on; no-extended: none fitted; switched-off: DIP "
                 "switch 1-8 off (the start-up machine test)")
      ->type_name("normal|no-extended|switched-off")
      ->check(CLI::IsMember({"normal", "no-extended", "switched-off"}).description(""));

  CLI::Option* headless =
      app.add_flag("--headless", options.headless, "no window: the key script drives the machine");
  std::string out_directory;
  app.add_option("--keys", options.keys, "the key script, or - for standard input")
      ->type_name("FILE|-")
      ->needs(headless)
      ->check((CLI::ExistingFile | CLI::IsMember({"-"})).description(""));
  app.add_option("--out", out_directory, "where SNAP and the end of the run write their dumps")
      ->type_name("DIR")
      ->needs(headless);

  std::string scale = std::to_string(options.scale);
  addNumberOption(app, "--scale", scale,
                  {"N", kScaleRange.text(), "window: integer scale of the 640 x 400 screen", scale})
      ->excludes(headless);
  app.add_flag("--aspect", options.aspect, "window: show 640 x 400 as 4:3, as the monitor did")
      ->excludes(headless);
  bool no_sound = false;
  app.add_flag("--no-sound", no_sound, "window: keep the buzzer silent")->excludes(headless);
  std::string printer_file;
  app.add_option("--printer", printer_file, "append the raw printer bytes to FILE")
      ->type_name("FILE");
  std::string pages = options.pages_directory.string();
  CLI::Option* pages_option =
      app.add_option("--pages", pages,
                     "where the virtual printer writes page-NNN.png and .pdf (created on first "
                     "use); printouts in the current directory, or with --desktop yomitas in the "
                     "pictures folder (xdg-user-dir PICTURES)")
          ->type_name("DIR");
  bool desktop = false;
  app.add_flag("--desktop", desktop,
               "started from the desktop, whose working directory is not one the user "
               "chose: pages go to the pictures folder unless --pages is given");
  std::vector<std::string> open_paths;
  app.add_option("path", open_paths,
                 "a folder shown as the program's data directory (the chooser starts there), or "
                 "an image read at start from its folder (of several images of one folder, the "
                 "first)")
      ->type_name("FOLDER|FILE.IMG")
      ->expected(0, -1);
  app.footer(std::string("\n") + kKeyMap + kScriptAndStatus);

  if (const auto status = parseOrReport(app, "yomitas", out, err, [&] {
        refuseUnknownCommand(argc, argv);
        parseArguments(app, argc, argv);
        if (options.headless && (options.keys.empty() || out_directory.empty())) {
          throw UsageError{"--headless needs --keys FILE|- and --out DIR"};
        }
        options.scale = integerOption("--scale", scale, kScaleRange);
        options.drives = drivesFrom(drive_specs, samples);
        options.program_path = shiftJisPath(options.program_path);
        if (!open_paths.empty()) {
          options.open = openedPath(open_paths);
        }
        if (desktop && pages_option->count() == 0) {
          pages = desktopPagesDirectory().string();
        }
        // The default folder is made when the first page is printed, and a failure then is
        // reported as any page's; a folder asked for is checked now.
        if (app.get_option("--pages")->count() > 0) {
          checkPagesDirectory(pages);
        }
        if (!printer_file.empty()) {
          checkPrinterFile(printer_file);
        }
      })) {
    line.run = false;
    line.exit_status = *status;
    return line;
  }
  options.graphics = machines.at(machine);
  options.sound = !no_sound;
  options.out_directory = out_directory;
  options.pages_directory = pages;
  if (!printer_file.empty()) {
    options.printer_file = printer_file;
  }
  return line;
}

}  // namespace yomitas::host
