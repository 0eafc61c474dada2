#include "host/batch/image_choice.h"

#include <algorithm>
#include <array>

#include "ui/field_types.h"

namespace yomitas::host {
namespace {

// The name field's bytes as a table by byte, made once: a batch asks it of every image's name.
constexpr std::array<bool, 256> kTypeable = [] {
  std::array<bool, 256> typeable{};
  for (const char c : ui::kFileNameFieldBytes) {
    typeable[static_cast<unsigned char>(c)] = true;
  }
  return typeable;
}();

}  // namespace

bool typeableDosPath(std::string_view dos_path) {
  return !dos_path.empty() && std::all_of(dos_path.begin(), dos_path.end(), [](char c) {
    return kTypeable[static_cast<unsigned char>(c)];
  });
}

}  // namespace yomitas::host
