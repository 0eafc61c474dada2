// fontgen: writes the character generator's glyph tables as C++ source at build time.
// Usage: fontgen OUTPUT.cpp UNIFONT_JP.hex UNIFONT.hex CONSOLE_FONT.psf[.gz]
// The Japanese-style unifont comes first; the full unifont fills the code points it lacks.
#include <cstdio>
#include <exception>
#include <fstream>
#include <stdexcept>
#include <string>

#include "font_tables.h"
#include "generated_source.h"

namespace yomitas::fontgen {
namespace {

void generate(const std::string& output, const char* unifont_jp, const char* unifont,
              const char* console_font) {
  const HexFont hex_fonts({unifont_jp, unifont});
  const PsfFont console(console_font);
  JisToUnicode jis;
  const auto tables = buildFontTables(hex_fonts, console, jis);
  tools::writeGeneratedSource(output, [&](std::ostream& out) {
    writeFontTableSource(*tables, std::string(unifont_jp) + ", " + unifont + " and " + console_font,
                         out);
  });
}

}  // namespace
}  // namespace yomitas::fontgen

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: %s OUTPUT.cpp UNIFONT_JP.hex UNIFONT.hex CONSOLE_FONT.psf.gz\n",
                 argc > 0 ? argv[0] : "fontgen");
    return 2;
  }
  try {
    yomitas::fontgen::generate(argv[1], argv[2], argv[3], argv[4]);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "fontgen: %s\n", error.what());
    return 1;
  }
  return 0;
}
