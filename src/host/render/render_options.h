// The command line of `yomitas render`: the window, colour scale and outputs every image is
// rendered with, the number of jobs, the output directory and the images or folders to render.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <vector>

namespace yomitas::host {

struct RenderOptions {
  int level = 128;  // the display window, as keyed into the window dialog
  int width = 256;
  int colour_scale = 1;    // 1..5, as the colour command walks them
  bool picture = false;    // only the 256 x 256 picture, not the whole screen
  bool hard_copy = false;  // also the printed page of the screen
  bool recursive = false;  // folders: their subfolders too
  bool sync = false;       // each output and its folder flushed to the disk before the end
  unsigned jobs = 1;
  std::filesystem::path out_directory;
  std::vector<std::filesystem::path> inputs;  // .IMG files and folders
};

struct RenderCommandLine {
  RenderOptions options;
  bool run = true;      // false when --help answered, or on a usage error
  int exit_status = 0;  // the status to end with when run is false
};

// Parses the arguments after "render"; argv[0] names the command. Help and usage errors are
// written to out and err.
RenderCommandLine parseRenderCommandLine(int argc, const char* const* argv, std::ostream& out,
                                         std::ostream& err);

}  // namespace yomitas::host
