// `yomitas render`: renders every image of the plan on --jobs threads, each session on a machine
// and program of its own, writes OUT/NAME.png (and the printed pages) by writing a new file and
// renaming it into place, reports each image that could not be rendered on err with its reason,
// and shows a progress line on a terminal.
#pragma once

#include <iosfwd>

#include "host/render/render_options.h"

namespace yomitas::host {

// 0 when every image was rendered, exit_status::kSomeFailed when one was not (or none was found);
// throws HostError when --out cannot be made.
int runRender(const RenderOptions& options, std::ostream& err, bool err_is_terminal);

// The whole command: argv[0] is "render".
int renderMain(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
               bool err_is_terminal);

}  // namespace yomitas::host
