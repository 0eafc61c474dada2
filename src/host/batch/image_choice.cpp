/*
 * Checks a DOS path byte by byte against the name field's set; an empty path is refused, though
 * all_of alone would pass it.
 */
#include "host/batch/image_choice.h"

#include <algorithm>

#include "ui/field_types.h"

namespace yomitas::host {

bool typeableDosPath(std::string_view dos_path) {
  return !dos_path.empty() && std::all_of(dos_path.begin(), dos_path.end(), [](char c) {
    return ui::kFileNameFieldBytes.find(c) != std::string_view::npos;
  });
}

}  // namespace yomitas::host
