// A batch's planning alone: runBatch over the folders named, checking each image's PNG as
// `yomitas render` does, with workers that do nothing. Run under valgrind's callgrind to count the
// instructions the plan costs for a folder of a given size.
//   plan_cost FOLDER... (the outputs go nowhere; nothing is written)
#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "host/batch/batch_run.h"
#include "host/batch/path_text.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  using namespace yomitas::host;
  BatchRequest request;
  request.command = "plan_cost";
  request.done_verb = "planned";
  request.inputs.assign(argv + 1, argv + argc);
  request.out_directory = fs::temp_directory_path() / ("plan_cost." + std::to_string(::getpid()));
  // As render names an image's PNG.
  request.outputs = [&request](const BatchJob& job) {
    return std::vector<fs::path>{
        fs::path(joinedPath(request.out_directory.native(), job.output_stem.native()) + ".png")};
  };
  const BatchWorkerFactory make_worker = [] {
    return [](const BatchJob&, BatchOutputs&) { return BatchVerdict(); };
  };
  const int status = runBatch(request, make_worker, std::cerr, false);
  fs::remove(request.out_directory);
  return status;
}
