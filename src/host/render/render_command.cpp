#include "host/render/render_command.h"

#include <exception>
#include <map>
#include <memory>
#include <new>
#include <optional>
#include <ostream>
#include <string>

#include "host/batch/batch_outputs.h"
#include "host/batch/batch_plan.h"
#include "host/batch/batch_run.h"
#include "host/batch/path_text.h"
#include "host/batch/scratch_directory.h"
#include "host/render/render_session.h"
#include "host/support/exit_status.h"
#include "host/support/host_error.h"
#include "host/support/message_text.h"

namespace yomitas::host {
namespace {

namespace fs = std::filesystem;
// OUT/NAME.png, and each printed page as OUT/NAME.page.png and .pdf (NAME.page-2.png and on for
// more pages), each moved into place by a rename.
fs::path pageStem(const fs::path& stem, std::size_t page) {
  // The suffix is appended to the whole string, so a dot in the name survives: "a.b" with page 2
  // becomes "a.b.page-2".
  return stem.string() + ".page" + (page == 1 ? "" : "-" + std::to_string(page));
}

void writeOutputs(const fs::path& out, const BatchJob& job, const RenderedImage& image,
                  BatchOutputs& outputs) {
  const fs::path stem = out / job.output_stem;
  outputs.write(stem.string() + ".png", image.png);
  // page-001.png and page-001.pdf are one page.
  std::map<std::string, fs::path> page_stems;
  for (const fs::path& printed : image.pages) {
    const auto [at, added] = page_stems.emplace(printed.stem().string(), fs::path());
    if (added) {
      // The new entry is already counted, so the map's size is this page's number. With
      // page-001.png, page-001.pdf and page-002.png, the first gets 1, the second finds that entry
      // and shares its stem, and the third gets 2.
      at->second = pageStem(stem, page_stems.size());
    }
    outputs.move(printed, at->second.string() + printed.extension().string());
  }
}

}  // namespace

int runRender(const RenderOptions& options, std::ostream& err, bool err_is_terminal) {
  const RenderSettings settings{RenderWindow{options.level, options.width, options.colour_scale},
                                options.picture, options.hard_copy};
  const BatchWorkerFactory make_worker = [&options, &settings]() -> BatchWorker {
    // The printed pages of this worker's images wait in a scratch directory of its own.
    auto pages = std::make_shared<std::optional<ScratchDirectory>>();
    return [&options, &settings, pages](const BatchJob& job,
                                        BatchOutputs& outputs) -> std::optional<std::string> {
      if (settings.hard_copy && !*pages) {
        pages->emplace(options.out_directory);
      }
      const RenderedImage image =
          renderImage(job, settings, *pages ? (*pages)->path() : fs::path());
      if (!image.drawn) {
        return image.reason;
      }
      writeOutputs(options.out_directory, job, image, outputs);
      return std::nullopt;
    };
  };
  BatchRequest request;
  request.command = "yomitas render";
  request.done_verb = "rendered";
  request.inputs = options.inputs;
  request.recursive = options.recursive;
  request.jobs = options.jobs;
  request.out_directory = options.out_directory;
  request.sync = options.sync ? FileSync::kFlushed : FileSync::kNone;
  // The screen, and with the hard copy the first page's two files, which every COPY prints.
  request.outputs = [&options](const BatchJob& job) {
    // Joined as text: the output folder is not taken apart into its parts again for each image.
    const std::string stem = joinedPath(options.out_directory.native(), job.output_stem.native());
    std::vector<fs::path> outputs = {fs::path(stem + ".png")};
    if (options.hard_copy) {
      outputs.emplace_back(pageStem(stem, 1).string() + ".png");
      outputs.emplace_back(pageStem(stem, 1).string() + ".pdf");
    }
    return outputs;
  };
  return runBatch(request, make_worker, err, err_is_terminal);
}

int renderMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               bool err_is_terminal) {
  const RenderCommandLine line = parseRenderCommandLine(argc, argv, out, err);
  if (!line.run) {
    return line.exit_status;
  }
  try {
    return runRender(line.options, err, err_is_terminal);
  } catch (const std::bad_alloc&) {
    err << "yomitas render: out of memory\n";
    return exit_status::kFailure;
  } catch (const std::exception& error) {
    err << "yomitas render: " << messageText(error.what()) << "\n";
    return exit_status::kFailure;
  }
}

}  // namespace yomitas::host
