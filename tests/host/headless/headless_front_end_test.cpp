// The headless front end end to end: a test routine reads scripted keys and writes text and
// graphics, and its dumps hold exactly what it did; every way a run ends writes final.*; a
// malformed script is refused before the machine starts; an unwritable --out is a failure.
#include "host/headless/headless_front_end.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "host/support/exit_status.h"
#include "host/support/host_error.h"
#include "support/png_read.h"
#include "support/read_file.h"
#include "support/small_disk.h"
#include "support/test_folder.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;
using platform::Machine;

using yomitas::testing::readFile;

constexpr const char* kFinalDumps[] = {"final.png", "final.txt", "final.idx.pgm", "final.json"};

struct HeadlessSession {
  explicit HeadlessSession(const std::string& name)
      : folder("yomitas-front-" + name), directory(folder.path()) {
    options.keys = (directory / "keys.txt").string();
    options.out_directory = directory / "out";
    options.pages_directory = directory / "pages";
  }
  int operator()(const std::string& script, const Program& program) {
    std::ofstream(options.keys) << script;
    return runHeadless(options, program, -1, err);  // the script is a file: no standard input
  }
  yomitas::testing::TestFolder folder;
  fs::path directory;
  HeadlessSettings options;
  std::ostringstream err;
};

constexpr uint8_t kRedText = 0x41;

// Types what it reads into row 1 in red; RETURN beeps 100 ms and prints the key's scan code; ESC
// ends the routine. Before reading it draws a box of colour 2 and sets palette entry 2.
void typingRoutine(Machine& m) {
  auto& text = m.textVram();
  text.setLineCount(20);
  m.out8(0x6A, 1);
  m.out8(0xA8, 2);
  m.out8(0xAA, 3);   // green
  m.out8(0xAC, 12);  // red
  m.out8(0xAE, 7);   // blue
  auto red_plane = m.graphicsVram().accessPlane(1);
  for (int y = 100; y < 110; ++y) {
    for (int byte = 10; byte < 20; ++byte)
      red_plane[static_cast<std::size_t>(y * 80 + byte)] = 0xFF;
  }
  int column = 0;
  for (;;) {
    const platform::KeyEntry key = m.readKey();
    if (key.scan == platform::scan::kEsc) {
      return;
    }
    if (key.scan == platform::scan::kReturn) {
      bool done = false;
      m.buzzer().on();
      m.intervalTimer().start(10, [&] { done = true; });
      while (!done)
        m.idle();
      m.buzzer().off();
      m.printer().send(key.scan);
      continue;
    }
    text.setCharWord(column, key.character);
    text.setAttrWord(column, kRedText);
    ++column;
  }
}

TEST(HeadlessRun, TheDumpsHoldExactlyWhatTheRoutineDid) {
  HeadlessSession run("dumps");
  ASSERT_EQ(run("\"Hi\" RETURN WAIT 100 SNAP one \"!\" ESC", typingRoutine), 0) << run.err.str();
  const fs::path out = run.options.out_directory;

  std::string row0 = "Hi" + std::string(78, ' ');
  std::string text;
  for (int row = 0; row < 20; ++row)
    text += (row == 0 ? row0 : std::string(80, ' ')) + "\n";
  EXPECT_EQ(readFile(out / "one.txt"), text);
  row0.replace(0, 3, "Hi!");
  EXPECT_EQ(readFile(out / "final.txt").substr(0, 81), row0 + "\n");

  std::string pgm = "P5\n640 400\n15\n";
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x)
      pgm.push_back(y >= 100 && y < 110 && x >= 80 && x < 160 ? 2 : 0);
  }
  EXPECT_EQ(readFile(out / "one.idx.pgm"), pgm);

  const auto json = nlohmann::json::parse(readFile(out / "one.json"));
  EXPECT_EQ(json["lines"], 20);
  EXPECT_EQ(json["beeps"], nlohmann::json::parse(R"([{"atMs": 0, "ms": 100}])"));
  EXPECT_EQ(json["printedBytes"], 1);
  EXPECT_EQ(json["clockMs"], 100);
  EXPECT_EQ(json["palette"][2], nlohmann::json::parse("[12, 3, 7]"));
  EXPECT_EQ(std::string(json["cells"][0]).substr(0, 12), "004800690020");
  EXPECT_EQ(std::string(json["attributes"][0]).substr(0, 6), "4141E1");

  // The composite: black, the box in palette colour 2, the red glyphs on rows 3..18 of text row 1.
  const auto png = testing::readPng(out / "one.png", false);
  ASSERT_EQ(png.width, 640);
  ASSERT_EQ(png.height, 400);
  platform::VirtualClock clock;
  const Machine fonts(platform::MachineSettings{}, clock);
  const auto h = fonts.characterGenerator().halfWidth('H');
  const auto i = fonts.characterGenerator().halfWidth('i');
  int mismatches = 0;
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      std::array<uint8_t, 3> expected = {0, 0, 0};
      if (y >= 100 && y < 110 && x >= 80 && x < 160)
        expected = {12 * 17, 3 * 17, 7 * 17};
      if (y >= 2 && y < 18 && x < 16) {
        const uint8_t bits = (x < 8 ? h : i)[static_cast<std::size_t>(y - 2)];
        if (bits & (0x80 >> (x % 8)))
          expected = {0xFF, 0, 0};
      }
      const auto at = static_cast<std::size_t>((y * 640 + x) * 3);
      for (std::size_t k = 0; k < 3; ++k)
        mismatches += png.bytes[at + k] != expected[k] ? 1 : 0;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(HeadlessRun, EveryEndOfARunWritesTheFinalDumps) {
  struct Case {
    std::string name;
    std::string script;
    Program program;
    int status;
  };
  const std::vector<Case> cases = {
      {"the script is used up", "\"x\"",
       [](Machine& m) {
         for (;;)
           m.idle();
       },
       0},
      {"the program returns", "ESC RETURN", typingRoutine, 0},
      {"the process ends through DOS 4Ch", "RETURN",
       [](Machine& m) {
         m.readKey();
         m.endProcess(3);
       },
       3},
  };
  for (const Case& c : cases) {
    HeadlessSession run("end");
    EXPECT_EQ(run(c.script, c.program), c.status) << c.name;
    for (const char* file : {"final.png", "final.txt", "final.idx.pgm", "final.json"}) {
      EXPECT_TRUE(fs::exists(run.options.out_directory / file)) << c.name << ": " << file;
    }
  }
}

TEST(HeadlessRun, DumpsReplaceLinksInOutAndNeverWriteThroughThem) {
  HeadlessSession run("links");
  const fs::path out = run.options.out_directory;
  const fs::path victim = run.directory / "victim";
  fs::create_directories(out);
  std::ofstream(victim) << "keep";
  const std::vector<std::string> files = {"final.png", "final.txt", "final.idx.pgm", "final.json"};
  for (const auto& file : files)
    fs::create_symlink(victim, out / file);
  ASSERT_EQ(run("\"x\"", [](Machine& m) { m.readKey(); }), 0) << run.err.str();
  EXPECT_TRUE(readFile(victim) == "keep") << "the links' target is untouched";
  std::vector<std::string> listed;
  for (const auto& entry : fs::directory_iterator(out)) {
    listed.push_back(entry.path().filename().string());
    EXPECT_TRUE(entry.is_regular_file() && !entry.is_symlink()) << entry.path();
  }
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed,
            (std::vector<std::string>{"final.idx.pgm", "final.json", "final.png", "final.txt"}))
      << "no temporary file is left";
  EXPECT_EQ(readFile(out / "final.txt").substr(0, 1), " ");
}

TEST(HeadlessRun, AMalformedScriptIsRefusedBeforeTheMachineStarts) {
  HeadlessSession run("malformed");
  bool started = false;
  EXPECT_EQ(run("RETURN\n  WAIT soon", [&](Machine&) { started = true; }), exit_status::kUsage);
  EXPECT_FALSE(started);
  EXPECT_FALSE(fs::exists(run.options.out_directory));
  EXPECT_NE(run.err.str().find("keys.txt:2:8: WAIT needs"), std::string::npos) << run.err.str();
}

TEST(HeadlessRun, AnUnwritableOutIsAFailureThatNamesIt) {
  HeadlessSession run("unwritable");
  std::ofstream(run.directory / "file") << "x";
  run.options.out_directory = run.directory / "file" / "out";
  try {
    run("RETURN", [](Machine&) {});
    ADD_FAILURE() << "accepted";
  } catch (const HostError& e) {
    EXPECT_NE(std::string(e.what()).find("--out"), std::string::npos) << e.what();
  }
}

TEST(HeadlessRun, PrinterBytesGoToTheRawFileAndPagesToThePagesDirectory) {
  HeadlessSession run("printer");
  run.options.printer_file = run.directory / "printer.bin";
  const std::string stream = "\x1BS0001\x01\r\n\x0C";
  ASSERT_EQ(run("RETURN",
                [&](Machine& m) {
                  m.readKey();
                  for (const char byte : stream)
                    m.printer().send(static_cast<uint8_t>(byte));
                }),
            0);
  EXPECT_EQ(readFile(*run.options.printer_file), stream);
  const auto page = testing::readPng(run.options.pages_directory / "page-001.png", true);
  ASSERT_EQ(page.width, 640);
  EXPECT_EQ(page.bytes[0], 0x00);
  EXPECT_TRUE(fs::exists(run.options.pages_directory / "page-001.pdf"));
}

bool allFinalDumps(const fs::path& out) {
  return std::all_of(std::begin(kFinalDumps), std::end(kFinalDumps),
                     [&out](const char* file) { return fs::exists(out / file); });
}

// Prints one page of one dot, ended by its form feed, after the first key.
void printOnePage(Machine& m) {
  m.readKey();
  for (const char byte : std::string_view("\x1BS0001\x01\r\n\x0C"))
    m.printer().send(static_cast<uint8_t>(byte));
}

// A failure of either printer output is said on standard error with its real reason; the run
// goes on to its end, writes final.* and then ends with status 1.
TEST(HeadlessRun, APrinterOutputThatFailsIsReportedAndTheRunEndsWithStatus1) {
  {
    HeadlessSession run("printer-full");
    run.options.printer_file = "/dev/full";
    EXPECT_EQ(run("RETURN", printOnePage), exit_status::kFailure);
    EXPECT_EQ(run.err.str(),
              "yomitas: cannot write --printer /dev/full: No space left on device\n");
    EXPECT_TRUE(allFinalDumps(run.options.out_directory));
    EXPECT_TRUE(fs::exists(run.options.pages_directory / "page-001.png")) << "the page is printed";
  }
  HeadlessSession run("pages-full");
  const testing::SmallDisk disk(run.directory / "disk", 4);
  if (!disk.mounted()) {
    GTEST_SKIP() << disk.error();
  }
  run.options.pages_directory = disk.path();
  bool went_on = false;
  EXPECT_EQ(run("RETURN ESC",
                [&](Machine& m) {
                  printOnePage(m);
                  went_on = m.readKey().scan == platform::scan::kEsc;
                }),
            exit_status::kFailure);
  EXPECT_TRUE(went_on) << "the program runs on after the page";
  EXPECT_NE(run.err.str().find("page-001.pdf: No space left on device"), std::string::npos)
      << run.err.str();
  EXPECT_TRUE(allFinalDumps(run.options.out_directory));
  EXPECT_FALSE(fs::exists(disk.path() / "page-001.pdf")) << "no partial page under its name";
}

// Switched off (here by SIGTERM) while a page is in the printer: the page is kept as far as it
// was printed, and both standard error and final.json say so.
TEST(HeadlessRun, ASwitchOffWhileAPageIsPrintedKeepsItAndSaysSo) {
  HeadlessSession run("cut-short");
  EXPECT_EQ(run("RETURN",
                [](Machine& m) {
                  m.readKey();
                  for (const char byte : std::string_view("\x1BS0002\x01\x01"))
                    m.printer().send(static_cast<uint8_t>(byte));
                  raise(SIGTERM);  // held by the run until its next idle
                  for (;;)
                    m.idle();
                }),
            exit_status::kOk);
  const fs::path page = run.options.pages_directory / "page-001.png";
  EXPECT_EQ(run.err.str(),
            "yomitas: the machine was switched off while a page was being printed; " +
                page.string() + " holds the 1 rows of dots printed\n");
  const auto json = nlohmann::json::parse(readFile(run.options.out_directory / "final.json"));
  EXPECT_EQ(json["pageCutShort"], (nlohmann::json{{"png", page.string()}, {"printedRows", 1}}));
  const auto png = testing::readPng(page, true);
  EXPECT_EQ(png.width, 640);
  EXPECT_EQ(png.height, 1);
  EXPECT_EQ(std::vector<uint8_t>(png.bytes.begin(), png.bytes.begin() + 3),
            (std::vector<uint8_t>{0x00, 0x00, 0xFF}));

  HeadlessSession whole("whole-page");
  EXPECT_EQ(whole("RETURN", printOnePage), exit_status::kOk);
  EXPECT_EQ(whole.err.str(), "");
  EXPECT_TRUE(
      nlohmann::json::parse(readFile(whole.options.out_directory / "final.json"))["pageCutShort"]
          .is_null());
}

// A script longer than what is read before the start is read as the machine runs: the steps
// before a fault are played, and the fault stops the run there, with final.* and status 2.
TEST(HeadlessRun, AFaultFoundWhileTheMachineRunsStopsItWithTheDumpsAndStatus2) {
  HeadlessSession run("late-fault");
  std::string script;
  for (int line = 0; line < 20000; ++line)
    script += "RETURN\n";
  int keys = 0;
  EXPECT_EQ(run(script + "  RETUNR\nRETURN\n",
                [&](Machine& m) {
                  for (;;) {
                    m.readKey();
                    ++keys;
                  }
                }),
            exit_status::kUsage);
  EXPECT_EQ(keys, 20000) << "every key before the fault, none after it";
  EXPECT_EQ(run.err.str(),
            "yomitas: key script " + run.options.keys + ":20001:3: unknown key name \"RETUNR\"\n");
  EXPECT_TRUE(allFinalDumps(run.options.out_directory));
}

// A program that ends before its script still fails the run when what it left holds a fault:
// a file is checked on to its end within a bound, past which a note says it was not.
TEST(HeadlessRun, WhatTheProgramLeftOfAScriptFileIsCheckedToo) {
  std::string waits;
  for (int line = 0; line < 12000; ++line)
    waits += "WAIT 0\n";
  std::string far;
  for (std::size_t size = 0; size <= (std::size_t{17} << 20); size += waits.size())
    far += waits;
  struct Case {
    std::string name;
    std::string script;
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"a fault past the first 64 KB", "ESC\n" + waits + "BOGUS\n", exit_status::kUsage,
       ":12002:1: unknown key name \"BOGUS\""},
      {"a fault past the bound", "ESC\n" + far + "BOGUS\n", exit_status::kOk, "was not checked"},
  };
  for (const Case& c : cases) {
    HeadlessSession run("rest");
    EXPECT_EQ(run(c.script, typingRoutine), c.status) << c.name << ": " << run.err.str();
    EXPECT_NE(run.err.str().find(c.message), std::string::npos) << c.name << ": " << run.err.str();
    EXPECT_TRUE(allFinalDumps(run.options.out_directory)) << c.name;
  }
}

// A driver on a pipe that writes a line and waits for what it does gets it: the run starts on
// the lines that have arrived. When the program ends, what has arrived is checked, and the run
// ends without waiting for the driver to close the pipe.
TEST(HeadlessRun, AScriptOnAPipeIsPlayedLineByLineAndItsRestCheckedWithoutWaiting) {
  struct Case {
    std::string rest;  // written after ESC, which ends the program
    int status;
    std::string message;
  };
  const Case cases[] = {
      {"BOGUS\n", exit_status::kUsage, "<stdin>:3:1: unknown key name \"BOGUS\""},
      {"RETURN\n", exit_status::kOk, ""},
  };
  for (const Case& c : cases) {
    HeadlessSession run("pipe");
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    const fs::path snap = run.options.out_directory / "a.png";
    std::atomic<bool> returned{false};
    bool snap_came = false;
    bool closed_first = false;
    std::thread driver([&] {
      const auto write = [&](std::string_view text) {
        EXPECT_EQ(::write(ends[1], text.data(), text.size()), static_cast<ssize_t>(text.size()));
      };
      const auto waitFor = [](const std::function<bool()>& done) {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done() && std::chrono::steady_clock::now() < give_up)
          std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return done();
      };
      write("\"Hi\" SNAP a\n");
      snap_came = waitFor([&] { return fs::exists(snap); });
      write("ESC\n" + c.rest);
      closed_first = !waitFor([&] { return returned.load(); });
      ::close(ends[1]);
    });
    run.options.keys = "-";
    const int status = runHeadless(run.options, typingRoutine, ends[0], run.err);
    returned = true;
    driver.join();
    ::close(ends[0]);
    EXPECT_TRUE(snap_came) << c.rest << "a.png was not written while the driver waited for it";
    EXPECT_FALSE(closed_first) << c.rest << "the run waited for the driver to close the pipe";
    EXPECT_EQ(status, c.status) << c.rest << run.err.str();
    EXPECT_NE(run.err.str().find(c.message), std::string::npos) << run.err.str();
  }
}

}  // namespace
}  // namespace yomitas::host
