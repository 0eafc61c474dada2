// The words a newcomer types on each command's line: the short options and the other spellings
// taken, and the slips answered with a message that starts with the command's name and says what
// was meant (an unknown option or command with the nearest there is, an option's name where a
// value is due).
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "host/command_line/options.h"
#include "host/export/command/export_options.h"
#include "host/render/render_options.h"

namespace yomitas::host {
namespace {

// Feeds whole command lines to the render, export and main parsers and checks what each makes of
// them, without running a command. The helper picks a parser by the first word and folds its
// result into one common record, so a single table can mix lines of all three. One test walks
// lines that must be accepted and looks at the options they set; the other walks lines that must
// be refused and looks at the status and the start of the message.
struct Outcome {
  bool run = false;
  int status = 0;
  std::string err;
  RenderOptions render;
  exporting::ExportOptions exported;
};

// The first word both chooses the parser and stands where a program's name would, so args must
// hold at least one word.
Outcome parse(std::vector<std::string> args) {
  std::vector<const char*> argv;
  for (const auto& arg : args) {
    // These pointers lead into the strings of args, which must stay unchanged until the parser has
    // returned.
    argv.push_back(arg.c_str());
  }
  const int argc = static_cast<int>(argv.size());
  std::ostringstream out;
  std::ostringstream err;
  Outcome outcome;
  if (args[0] == "render") {
    const auto line = parseRenderCommandLine(argc, argv.data(), out, err);
    // The values go in by position, in the order Outcome declares its fields: a field added or
    // moved there has to be matched in all three branches.
    outcome = {line.run, line.exit_status, "", line.options, {}};
  } else if (args[0] == "export") {
    const auto line = exporting::parseExportCommandLine(argc, argv.data(), out, err);
    outcome = {line.run, line.exit_status, "", {}, line.options};
  } else {
    const auto line = parseCommandLine(argc, argv.data(), out, err);
    // Only the verdict is kept from the main parser, so a case starting with "yomitas" can be
    // checked by run, status and message, not by its options.
    outcome = {line.run, line.exit_status, "", {}, {}};
  }
  // Filled last, because each branch above assigns the whole Outcome and would wipe a message
  // stored earlier.
  outcome.err = err.str();
  return outcome;
}

TEST(CommandWords, ShortOptionsAndOtherSpellingsAreTaken) {
  using exporting::ExportFormat;
  struct Case {
    std::vector<std::string> args;
    // Should read only the options of the command named in args: the other command's are left at
    // their defaults.
    std::function<bool(const Outcome&)> holds;
  };
  const std::vector<Case> cases = {
      {{"export", "-f", "dicom", "-o", "x", "-j", "3", "-r", "d"},
       [](const Outcome& o) {
         return o.exported.format == ExportFormat::kDicom && o.exported.out_directory == "x" &&
                o.exported.jobs == 3 && o.exported.recursive;
       }},
      {{"render", "-o", "x", "-j", "2", "-r", "d"},
       [](const Outcome& o) {
         return o.render.out_directory == "x" && o.render.jobs == 2 && o.render.recursive;
       }},
      {{"render", "--color-scale", "Hot", "-o", "x", "d"},
       [](const Outcome& o) { return o.render.colour_scale == 3; }},
      {{"export", "--format", "DICOM", "-o", "x", "d"},
       [](const Outcome& o) { return o.exported.format == ExportFormat::kDicom; }},
      {{"export", "--format", "dcm", "-o", "x", "d"},
       [](const Outcome& o) { return o.exported.format == ExportFormat::kDicom; }},
      {{"export", "--format", "NII", "-o", "x", "d"},
       [](const Outcome& o) { return o.exported.format == ExportFormat::kNifti; }},
      {{"export", "--format", "tif", "-o", "x", "d"},
       [](const Outcome& o) { return o.exported.format == ExportFormat::kTiff; }},
      {{"export", "--format", "Png", "-o", "x", "d"},
       [](const Outcome& o) { return o.exported.format == ExportFormat::kPng; }},
      {{"export", "--format", "none", "--summary", "-", "d"},
       [](const Outcome& o) { return o.exported.summary == "-"; }},
      {{"render", "--level", "-5", "-o", "x", "d"},
       [](const Outcome& o) { return o.render.level == -5; }},
      {{"render", "-o", "x", "--", "-r"},
       [](const Outcome& o) {
         // After "--" the word "-r" is an input, so it has to turn up among the inputs and leave
         // recursive off.
         return o.render.inputs == std::vector<std::filesystem::path>{"-r"} && !o.render.recursive;
       }},
  };
  for (const Case& c : cases) {
    const Outcome outcome = parse(c.args);
    SCOPED_TRACE(::testing::PrintToString(c.args));
    // A refused line ends the test here, before its options are looked at; a wrong option below is
    // reported and the next case still runs.
    ASSERT_TRUE(outcome.run) << outcome.err;
    EXPECT_TRUE(c.holds(outcome));
  }
}

TEST(CommandWords, SlipsAreUsageErrorsThatSayWhatWasMeant) {
  struct Case {
    std::vector<std::string> args;
    // May stop early where the rest of the line is not fixed, as "yomitas: --machine: " does.
    std::string message;  // the first line of standard error
  };
  const std::vector<Case> cases = {
      {{"yomitas", "rendr", "--out", "x", "DIR"},
       "yomitas: unknown command \"rendr\" (did you mean render?)"},
      {{"yomitas", "exprt", "--format", "png"},
       "yomitas: unknown command \"exprt\" (did you mean export?)"},
      {{"yomitas", "picture"},
       "yomitas: unknown command \"picture\" (the commands are render and export), and no folder "
       "or file of that name is here"},
      {{"render", "--colr-scale", "hot", "-o", "x", "d"},
       "yomitas render: unknown option --colr-scale (did you mean --color-scale?)"},
      {{"render", "--recursiv", "-o", "x", "d"},
       "yomitas render: unknown option --recursiv (did you mean --recursive?)"},
      {{"export", "--fromat", "dicom", "-o", "x", "d"},
       "yomitas export: unknown option --fromat (did you mean --format?)"},
      {{"export", "-x", "dicom", "-o", "x", "d"}, "yomitas export: unknown option -x"},
      {{"export", "-o", "x", "--zebra", "d"}, "yomitas export: unknown option --zebra"},
      {{"yomitas", "--no-sond"}, "yomitas: unknown option --no-sond (did you mean --no-sound?)"},
      {{"export", "--format", "dicom", "--summary", "--out", "x", "d"},
       "yomitas export: --summary --out: expected FILE.csv|- after --summary, not another "
       "option"},
      {{"export", "--format", "dicom", "--patients", "-o", "x", "d"},
       "yomitas export: --patients -o: expected FILE.csv after --patients, not another option"},
      {{"yomitas", "--headless", "--keys", "--out", "o"},
       "yomitas: --keys --out: expected FILE|- after --keys, not another option"},
      {{"export", "--format", "dicm", "-o", "x", "d"},
       "yomitas export: --format dicm: expected dicom, nifti, tiff, png, csv or none"},
      {{"yomitas", "--machine", "pc88"}, "yomitas: --machine: "},
      {{"yomitas", "--scale", "10"}, "yomitas: --scale 10: expected an integer from 1 to 8"},
      {{"render", "d"}, "yomitas render: --out is required"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = parse(c.args);
    // All cases share the checks below, so the words of the line are what tells a failing one
    // apart.
    SCOPED_TRACE(::testing::PrintToString(c.args));
    EXPECT_FALSE(outcome.run);
    EXPECT_EQ(outcome.status, 2);
    // With no newline find gives npos, and substr then takes the whole text.
    const std::string first = outcome.err.substr(0, outcome.err.find('\n'));
    // Compares only as many characters as the case gives: for --machine the first 20, whatever
    // follows them. A shorter or empty first line fails.
    EXPECT_EQ(first.substr(0, c.message.size()), c.message) << outcome.err;
  }
}

}  // namespace
}  // namespace yomitas::host
