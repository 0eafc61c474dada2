// The command line: the options reach HostOptions, A: is the bundled samples unless given, and
// usage errors, --help and --version end the process with their statuses.
#include "host/command_line/options.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/environment.h"
#include "support/test_folder.h"
#include "support/text_columns.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;

// Checks the main command line by parsing argument lists in process and reading the options, exit
// status and messages that result. This helper puts the program name in front, so tests list just
// the arguments. Tests that need real files build them in a TestFolder first and set permissions
// last. Where permissions decide the outcome, the parse runs in a forked child that has given up
// root, and its exit status carries the answer back, because root would pass the permission checks
// and the test process could not regain its rights.
CommandLine parse(std::vector<std::string> args, std::ostringstream& out, std::ostringstream& err) {
  args.insert(args.begin(), "yomitas");
  std::vector<const char*> argv;
  for (const auto& arg : args)
    argv.push_back(arg.c_str());
  return parseCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
}

// The blocks share out and err, so text printed by an earlier block would also appear in a later
// failure message.
TEST(CommandLine, OptionsReachTheMachineAndFrontEndSettings) {
  const std::string here = fs::current_path().string();
  std::ostringstream out;
  std::ostringstream err;
  {
    // With no arguments at all, the defaults themselves are checked; the blocks below then change
    // them.
    const CommandLine line = parse({}, out, err);
    ASSERT_TRUE(line.run);
    ASSERT_EQ(line.options.drives.size(), 1u);
    EXPECT_EQ(line.options.drives[0].letter, 'A');
    EXPECT_EQ(line.options.drives[0].directory, bundledSampleDirectory("yomitas"));
    EXPECT_EQ(line.options.program_path, "A:\\YOMITAS.EXE");
    EXPECT_EQ(line.options.scale, 2);
    EXPECT_TRUE(line.options.sound);
    EXPECT_FALSE(line.options.headless);
    EXPECT_EQ(line.options.pages_directory, "printouts");
    EXPECT_FALSE(line.options.printer_file.has_value());
  }
  {
    // The drive letter is given in lower case and must come out as B. Giving B: leaves the default
    // A: in place, hence two drives with A first.
    const CommandLine line =
        parse({"--drive", "b=" + here, "--machine", "switched-off", "--scale", "3", "--aspect",
               "--no-sound", "--printer", "p.bin", "--pages", "pp", "--program", "B:\\X\\Y.EXE"},
              out, err);
    ASSERT_TRUE(line.run) << err.str();
    ASSERT_EQ(line.options.drives.size(), 2u);
    EXPECT_EQ(line.options.drives[0].letter, 'A') << "A: stays the samples";
    EXPECT_EQ(line.options.drives[1].letter, 'B');
    EXPECT_EQ(line.options.drives[1].directory, fs::absolute(here));
    EXPECT_EQ(line.options.graphics, platform::GraphicsVariant::kSwitchedOff);
    EXPECT_EQ(line.options.scale, 3);
    EXPECT_TRUE(line.options.aspect);
    EXPECT_FALSE(line.options.sound);
    EXPECT_EQ(line.options.printer_file, fs::path("p.bin"));
    EXPECT_EQ(line.options.pages_directory, "pp");
    EXPECT_EQ(line.options.program_path, "B:\\X\\Y.EXE");
  }
  {
    // The argument is UTF-8 and the stored path Shift-JIS: the two characters of the folder name
    // become the bytes 89 E6 and 91 9C.
    const CommandLine line = parse({"--program", "A:\\画像\\V.EXE"}, out, err);
    ASSERT_TRUE(line.run) << err.str();
    EXPECT_EQ(line.options.program_path, "A:\\\x89\xE6\x91\x9C\\V.EXE") << "in Shift-JIS";
  }
  {
    const CommandLine line =
        parse({"--drive", "A=" + here, "--headless", "--keys", "-", "--out", "o"}, out, err);
    ASSERT_TRUE(line.run) << err.str();
    // A drive given as A replaces the samples and is not added beside them, so the count stays 1.
    ASSERT_EQ(line.options.drives.size(), 1u);
    EXPECT_EQ(line.options.drives[0].directory, fs::absolute(here));
    EXPECT_TRUE(line.options.headless);
    EXPECT_EQ(line.options.keys, "-");
    EXPECT_EQ(line.options.out_directory, "o");
  }
}

// Without /proc an installed binary still finds the samples installed beside it, from the name it
// was started by (a path, or a bare name along PATH); a binary found nowhere falls back to the
// source tree's data/.
TEST(CommandLine, WithoutProcTheSamplesBesideTheInstalledBinaryAreFound) {
  // The tree is a small installation: an executable in prefix/bin and a data directory at the
  // relative place the build defines.
  const testing::TestFolder top("yomitas-samples");
  const fs::path bin = top / "prefix" / "bin";
  fs::create_directories(bin);
  std::ofstream(bin / "yomitas") << "#!/bin/sh\n";
  ::chmod((bin / "yomitas").c_str(), 0755);
  // canonical fails on a path that does not exist, so bin is created before this. It also resolves
  // links above the test folder, so the expected path is the real one.
  const fs::path installed =
      (fs::canonical(bin) / YOMITAS_INSTALLED_DATA_FROM_BINARY).lexically_normal();
  fs::create_directories(installed);
  // Nothing is created at this path, so reading it as the link to the running binary fails, as on
  // a system without /proc.
  const fs::path no_proc = top / "no-proc" / "exe";
  // Held in a named string because the cases keep a bare pointer to its characters.
  const std::string path_list = bin.string();
  const fs::path source_data = YOMITAS_DATA_DIR;
  // A null search_path stands for an unset PATH; a bare name then has nowhere to be looked up.
  struct Case {
    const char* name;
    std::string started_as;
    const char* search_path;
    fs::path found;
  };
  const Case cases[] = {
      {"a path", (bin / "yomitas").string(), nullptr, installed},
      {"a bare name along PATH", "yomitas", path_list.c_str(), installed},
      {"not found", "yomitas", nullptr, source_data},
  };
  for (const Case& c : cases) {
    // The second and third cases start from the same bare name and differ just in the search path,
    // so it is PATH that decides between the installed data and the source tree's.
    EXPECT_EQ(bundledSampleDirectory(c.started_as, no_proc, c.search_path), c.found) << c.name;
  }
}

// Help and version also end the process, so run is false for them as it is for errors; the status
// tells them apart.
TEST(CommandLine, UsageErrorsHelpAndVersionEndWithTheirStatus) {
  const std::string here = fs::current_path().string();
  const testing::TestFolder folder("yomitas-options");
  const fs::path temporary = folder / "file";
  std::ofstream(temporary) << "x";
  const std::string file = temporary.string();
  // The relative target is looked up in the link's own folder, so the link leads to itself and
  // opening it fails.
  fs::create_symlink("loop", folder / "loop");
  // The link exists but its target's directory does not. The refusal must name that directory, not
  // the folder holding the link.
  fs::create_symlink("/no/such/dir/p.bin", folder / "dangling");
  struct Case {
    std::string name;
    std::vector<std::string> args;
    int status;
    std::string output_part;  // on stdout for 0, on stderr otherwise
  };
  // The drive given twice is written once as C and once as c, so letters must be compared without
  // regard to case. The pages below a file cannot be made, because a file stands where a directory
  // is needed.
  const std::vector<Case> cases = {
      {"help lists the key map and the exit statuses", {"--help"}, 0, "Alt+Q"},
      {"help names the headless runner", {"--help"}, 0, "--headless"},
      {"help names the batch commands' short options", {"--help"}, 0, "take -o for --out"},
      {"help says where a desktop launch's pages go", {"--help"}, 0, "or with --desktop yomitas"},
      {"version", {"--version"}, 0, "yomitas 0.1"},
      {"an unknown option", {"--bogus"}, 2, "--bogus"},
      {"a drive letter beyond O", {"--drive", "P=" + here}, 2, "A to O"},
      {"a drive that is no directory", {"--drive", "A=/no/such/dir"}, 2, "not a directory"},
      {"a drive without =", {"--drive", "A"}, 2, "X=DIR"},
      {"a drive given twice", {"--drive", "C=" + here, "--drive", "c=" + here}, 2, "twice"},
      {"a program path with no Shift-JIS", {"--program", "A:\\\U0001F600.EXE"}, 2, "Shift-JIS"},
      {"an unknown machine", {"--machine", "pc88"}, 2, "--machine"},
      {"headless without a script", {"--headless", "--out", "o"}, 2, "--keys"},
      {"a script without headless", {"--keys", "-"}, 2, "--headless"},
      {"a window option when headless",
       {"--headless", "--keys", "-", "--out", "o", "--scale", "3"},
       2,
       "--scale"},
      {"pages that are a file", {"--pages", file}, 2, "is not a directory"},
      {"pages below a file", {"--pages", file + "/pages"}, 2, "is not a directory"},
      {"a printer file in no directory",
       {"--printer", "/no/such/dir/p.bin"},
       2,
       "/no/such/dir is not a directory"},
      {"a printer file that is a directory", {"--printer", here}, 2, "is a directory"},
      {"a printer file that is a loop of links",
       {"--printer", (folder / "loop").string()},
       2,
       "cannot be opened"},
      {"a printer link into no directory",
       {"--printer", (folder / "dangling").string()},
       2,
       "/no/such/dir is not a directory"},
      {"a script file that is missing",
       {"--headless", "--keys", "/no/such/file", "--out", "o"},
       2,
       "/no/such/file"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    std::ostringstream err;
    const CommandLine line = parse(c.args, out, err);
    EXPECT_FALSE(line.run) << c.name;
    EXPECT_EQ(line.exit_status, c.status) << c.name << ": " << err.str();
    // Help and version text belongs on out and errors on err, so a message sent to the wrong
    // stream fails the search.
    const std::string output = c.status == 0 ? out.str() : err.str();
    EXPECT_NE(output.find(c.output_part), std::string::npos) << c.name << ": " << output;
  }
}

// Runs the check in a child process as a user without root's power over permissions; true when
// the command line is refused with status 2 and the message holds `part`.
bool refusedAsAUser(const std::vector<std::string>& args, const std::string& part) {
  // The change of user cannot be undone, so it is made in a child, and the test process keeps its
  // rights for later tests and for tidying up.
  const pid_t pid = fork();
  if (pid == 0) {
    // The group goes first, since a process that has given up root's user id may no longer change
    // its group. A run that did not start as root skips this: permissions already bind it. Status
    // 3 marks a failed change and counts as not refused.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      _exit(3);
    std::ostringstream out;
    std::ostringstream err;
    const CommandLine line = parse(args, out, err);
    const bool refused =
        !line.run && line.exit_status == 2 && err.str().find(part) != std::string::npos;
    // _exit leaves at once, without returning into the test runner or flushing output buffers
    // copied from the parent, which would print twice.
    _exit(refused ? 0 : 1);
  }
  int status = 0;
  // A failed fork gives -1 and a crash ends by signal; both count as false, so they cannot pass
  // for a refusal.
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// Parses in `directory` as a user without root's power over permissions; true when the command
// line is taken.
bool takenAsAUserIn(const fs::path& directory, const std::vector<std::string>& args) {
  const pid_t pid = fork();
  if (pid == 0) {
    // Done before chdir, so that the directory is entered with the user's rights and not with
    // root's.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
      _exit(3);
    if (::chdir(directory.c_str()) != 0)
      _exit(4);
    std::ostringstream out;
    std::ostringstream err;
    // No text is passed back, so a false result says that the line was not taken but not why.
    _exit(parse(args, out, err).run ? 0 : 1);
  }
  int status = 0;
  return pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

// The default pages folder is made when the first page is printed: the program starts in a
// folder it cannot write, and one where a file takes the folder's name; --pages given is checked.
TEST(CommandLine, TheDefaultPagesFolderIsNotCheckedAtStart) {
  const testing::TestFolder folder("yomitas-options");
  const fs::path read_only = folder / "read-only";
  const fs::path taken = folder / "taken";
  fs::create_directories(read_only);
  fs::create_directories(taken);
  std::ofstream(taken / "printouts") << "x";
  // The child may run as another user, who must be able to pass through the top folder to reach
  // the two below it.
  fs::permissions(folder.path(),
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  // Read and search without write: the child can make this its working directory but can create
  // nothing in it.
  fs::permissions(read_only, fs::perms::owner_read | fs::perms::owner_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
  EXPECT_TRUE(takenAsAUserIn(read_only, {}));
  EXPECT_TRUE(takenAsAUserIn(taken, {}));
  // The same folders and the same name as above, now given explicitly. In the first, printouts
  // cannot be created; in the second, a file already has that name.
  EXPECT_FALSE(takenAsAUserIn(read_only, {"--pages", "printouts"}));
  EXPECT_FALSE(takenAsAUserIn(taken, {"--pages", "printouts"}));
}

TEST(CommandLine, PlacesThatCannotBeReadOrWrittenAreRefusedWhenTheOptionsAreRead) {
  const testing::TestFolder folder("yomitas-options");
  const fs::path& base = folder.path();
  fs::create_directories(base / "locked");
  fs::create_directories(base / "read-only");
  std::ofstream(base / "read-only.bin") << "x";
  // The base stays open to others, so that a refusal comes from the entry named and not from a
  // folder above it.
  fs::permissions(base, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  // Permissions are set after all entries exist; the other way round, an ordinary user could not
  // rely on being able to create them.
  fs::permissions(base / "locked", fs::perms::none);
  fs::permissions(base / "read-only", fs::perms::owner_read | fs::perms::owner_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(base / "read-only.bin", fs::perms::owner_read | fs::perms::others_read);
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string message_part;
  };
  // The folder "new" does not exist, so it is the rights of the read-only directory above it that
  // decide. Likewise p.bin is refused because of its directory, whereas read-only.bin is refused
  // for its own permissions.
  const std::vector<Case> cases = {
      {"a drive that cannot be read",
       {"--drive", "B=" + (base / "locked").string()},
       "cannot be read"},
      {"pages in a directory that cannot be written",
       {"--pages", (base / "read-only").string()},
       "cannot be written"},
      {"pages to be made below one",
       {"--pages", (base / "read-only" / "new").string()},
       "cannot be written"},
      {"a printer file that cannot be written",
       {"--printer", (base / "read-only.bin").string()},
       "cannot be written"},
      {"a printer file in a directory that cannot be written",
       {"--printer", (base / "read-only" / "p.bin").string()},
       "cannot be written"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(refusedAsAUser(c.args, c.message_part)) << c.name;
  }
  // An ordinary user needs these rights back before the folder can be listed again, as removing a
  // tree requires.
  fs::permissions(base / "locked", fs::perms::owner_all);
}

TEST(CommandLine, OneFolderOrFileIsOpenedWhenItCanBeRead) {
  const testing::TestFolder folder;
  fs::create_directories(folder / "images");
  std::ofstream(folder / "images" / "CT01.IMG") << "x";
  std::ofstream(folder / "images" / "MR01.IMG") << "x";
  std::ofstream(folder / "CT02.IMG") << "x";
  // A plain open of a FIFO for reading waits for a writer, and there is none here, so its kind has
  // to be found out before it is opened.
  ASSERT_EQ(::mkfifo((folder / "pipe.img").c_str(), 0644), 0);
  const std::string images = (folder / "images").string();
  const std::string image = (folder / "images" / "CT01.IMG").string();
  for (const std::string& path : {images, image}) {
    std::ostringstream out;
    std::ostringstream err;
    // The path comes straight after the value of --drive, the place where an option that takes
    // several values would swallow it.
    const CommandLine line = parse({"--no-sound", "--drive", "A=" + images, path}, out, err);
    ASSERT_TRUE(line.run) << err.str();
    EXPECT_EQ(line.options.open, fs::path(path)) << "not taken as a second --drive";
    EXPECT_EQ(line.options.drives.size(), 1u);
  }
  {
    // The shell's images/*.IMG: the chooser opens in their folder with the first drawn.
    std::ostringstream out;
    std::ostringstream err;
    // The second file's folder is spelled with "..", so the two must be compared as resolved
    // folders; as plain texts they would differ and be refused. The first file is the one opened.
    const CommandLine line =
        parse({image, (folder / "images" / ".." / "images" / "MR01.IMG").string()}, out, err);
    ASSERT_TRUE(line.run) << err.str();
    EXPECT_EQ(line.options.open, fs::path(image));
  }
  struct Case {
    std::string name;
    std::vector<std::string> args;
    std::string message_part;
  };
  // A folder with a file is refused by the count, 2, even though the file lies in that very
  // folder. Two files pass the count and are refused because their folders differ.
  const std::vector<Case> cases = {
      {"a folder that is not there",
       {(folder / "gone").string()},
       (folder / "gone").string() + ": cannot be opened: No such file or directory"},
      {"a file in a folder that is not there",
       {(folder / "gone" / "CT01.IMG").string()},
       (folder / "gone" / "CT01.IMG").string() + ": cannot be opened"},
      {"a folder and a file",
       {images, image},
       "yomitas: one FOLDER, or FILE.IMG files of one folder, are opened, not 2 ("},
      {"files of two folders",
       {image, (folder / "CT02.IMG").string()},
       "yomitas: " + image + " and " + (folder / "CT02.IMG").string() +
           " are in different folders"},
      {"a FIFO", {(folder / "pipe.img").string()}, "is neither a folder nor a regular file"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    std::ostringstream err;
    const CommandLine line = parse(c.args, out, err);
    EXPECT_FALSE(line.run) << c.name;
    EXPECT_EQ(line.exit_status, 2) << c.name;
    EXPECT_NE(err.str().find(c.message_part), std::string::npos) << c.name << ": " << err.str();
  }
}

TEST(CommandLine, PagesOfADesktopLaunchGoToThePicturesFolder) {
  const testing::TestFolder folder;
  fs::create_directories(folder / "bin");
  fs::create_directories(folder / "none");
  fs::create_directories(folder / "pictures");
  const fs::path tool = folder / "bin" / "xdg-user-dir";
  std::ofstream(tool) << "#!/bin/sh\necho '" << (folder / "pictures").string() << "'\n";
  fs::permissions(tool, fs::perms::owner_all);
  struct Case {
    std::string name;
    std::string path;  // what PATH holds: xdg-user-dir or not
    std::vector<std::string> args;
    fs::path pages;
  };
  // The first case has the tool on PATH but no --desktop, so the tool alone must not move the
  // pages. Without the tool the folder is Pictures below HOME, with a capital P, unlike the one
  // the script prints. A given --pages wins over --desktop.
  const std::vector<Case> cases = {
      {"a terminal's launch", (folder / "bin").string(), {}, "printouts"},
      {"a desktop launch",
       (folder / "bin").string(),
       {"--desktop"},
       folder / "pictures" / "yomitas"},
      {"without xdg-user-dir",
       (folder / "none").string(),
       {"--desktop"},
       folder / "Pictures" / "yomitas"},
      {"pages given", (folder / "bin").string(), {"--desktop", "--pages", "mine"}, "mine"},
  };
  for (const Case& c : cases) {
    testing::Environment environment;
    // PATH is replaced, not extended, so a tool installed on the system cannot be found. The
    // script still runs, as it names its shell by full path.
    environment.set("PATH", c.path.c_str());
    environment.set("HOME", folder.path().c_str());
    std::ostringstream out;
    std::ostringstream err;
    const CommandLine line = parse(c.args, out, err);
    ASSERT_TRUE(line.run) << c.name << ": " << err.str();
    EXPECT_EQ(line.options.pages_directory, c.pages) << c.name;
  }
}

TEST(CommandLine, HelpKeepsEachOptionApartWithin80Columns) {
  std::ostringstream out;
  std::ostringstream err;
  parse({"--help"}, out, err);
  const std::string help = out.str();
  EXPECT_EQ(yomitas::testing::linesWiderThan(help, 80), std::vector<std::string>{});
  // A name too long for its column has its text on the next line, never run into it.
  EXPECT_NE(help.find("  --out DIR Needs: --headless\n" + std::string(30, ' ') + "where SNAP"),
            std::string::npos)
      << help;
  // The blanks inside these texts count: they make the colour lists of scales 2 to 5 start in one
  // column.
  for (const char* scale :
       {"1 grey", "2 rainbow  blue, green, yellow, red", "3 hot      black, red, yellow, white",
        "4 green    black, green, yellow, white", "5 blue     black, blue, cyan, white"}) {
    EXPECT_NE(help.find(scale), std::string::npos) << scale;
  }
}

TEST(CommandLine, AFolderOrFileThatCannotBeReadIsRefused) {
  const testing::TestFolder folder;
  fs::create_directories(folder / "locked");
  fs::create_directories(folder / "shut");
  std::ofstream(folder / "shut" / "CT01.IMG") << "x";
  std::ofstream(folder / "no-read.img") << "x";
  fs::permissions(folder.path(),
                  fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(folder / "locked", fs::perms::none);
  // The owner may write but not read, and others have no rights, so the file is refused whether
  // the child runs as its owner or as another user.
  fs::permissions(folder / "no-read.img", fs::perms::owner_write);
  // Search without read: a file inside can be reached by its name, but the folder cannot be
  // listed. The last check therefore expects the folder to be named, although a file was given.
  fs::permissions(folder / "shut", fs::perms::owner_exec | fs::perms::others_exec);
  // The expected text starts at the last part of the path, so it does not depend on where the test
  // folder lies.
  EXPECT_TRUE(refusedAsAUser({(folder / "locked").string()}, "locked: the folder cannot be read"));
  EXPECT_TRUE(refusedAsAUser({(folder / "no-read.img").string()}, "no-read.img: cannot be read"));
  EXPECT_TRUE(
      refusedAsAUser({(folder / "shut" / "CT01.IMG").string()}, "shut: the folder cannot be read"));
  fs::permissions(folder / "locked", fs::perms::owner_all);
  fs::permissions(folder / "shut", fs::perms::owner_all);
}

}  // namespace
}  // namespace yomitas::host
