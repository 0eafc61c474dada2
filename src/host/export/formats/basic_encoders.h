// The formats yomitas writes in its own process, PNG and CSV: their encoders by format, with no
// study to name.
#pragma once

#include "host/export/formats/format_table.h"

namespace yomitas::exporting {

const EncoderSet& basicEncoders();

}  // namespace yomitas::exporting
