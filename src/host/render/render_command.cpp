#include "host/render/render_command.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "host/batch/batch_plan.h"
#include "host/batch/batch_run.h"
#include "host/batch/scratch_directory.h"
#include "host/render/render_session.h"
#include "host/support/exit_status.h"
#include "host/support/host_error.h"
#include "host/support/replace_file.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;
// OUT/NAME.png, and each printed page as OUT/NAME.page.png and .pdf (NAME.page-2.png and on for
// more pages), each moved into place by a rename.
void writeOutputs(const fs::path& out, const BatchJob& job, const RenderedImage& image) {
  const fs::path stem = out / job.output_stem;
  fs::create_directories(stem.parent_path());
  replaceFile(stem.string() + ".png", image.png);
  // page-001.png and page-001.pdf are one page.
  std::map<std::string, std::string> page_stems;
  for (const fs::path& printed : image.pages) {
    const auto [at, added] = page_stems.emplace(printed.stem().string(), "");
    if (added) {
      const std::size_t page = page_stems.size();
      at->second = stem.string() + ".page" + (page == 1 ? "" : "-" + std::to_string(page));
    }
    const std::string to = at->second + printed.extension().string();
    if (std::rename(printed.c_str(), to.c_str()) != 0) {
      throw HostError("cannot write " + to + ": " + std::strerror(errno));
    }
  }
}

}  // namespace

int runRender(const RenderOptions& options, std::ostream& err, bool err_is_terminal) {
  const RenderSettings settings{RenderWindow{options.level, options.width, options.colour_scale},
                                options.picture, options.hard_copy};
  const BatchWorkerFactory make_worker = [&options, &settings]() -> BatchWorker {
    // The printed pages of this worker's images wait in a scratch directory of its own.
    auto pages = std::make_shared<std::optional<ScratchDirectory>>();
    return [&options, &settings, pages](const BatchJob& job) -> std::optional<std::string> {
      if (settings.hard_copy && !*pages) {
        pages->emplace(options.out_directory);
      }
      const RenderedImage image =
          renderImage(job, settings, *pages ? (*pages)->path() : fs::path());
      if (!image.drawn) {
        return image.reason;
      }
      writeOutputs(options.out_directory, job, image);
      return std::nullopt;
    };
  };
  return runBatch(BatchRequest{"yomitas render", options.inputs, options.recursive, options.jobs,
                               options.out_directory},
                  make_worker, err, err_is_terminal);
}

int renderMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               bool err_is_terminal) {
  const RenderCommandLine line = parseRenderCommandLine(argc, argv, out, err);
  if (!line.run) {
    return line.exit_status;
  }
  try {
    return runRender(line.options, err, err_is_terminal);
  } catch (const std::exception& error) {
    err << "yomitas render: " << error.what() << "\n";
    return exit_status::kFailure;
  }
}

}  // namespace yomitas::host
