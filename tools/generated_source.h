// A generator's output written whole: the text goes to OUTPUT.tmp and is renamed into place only
// once every byte is out, so that an interrupted build never leaves half a table behind for the
// next one to compile.
#pragma once

#include <cstdio>
#include <fstream>
#include <functional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace yomitas::tools {

inline void writeGeneratedSource(const std::string& output,
                                 const std::function<void(std::ostream&)>& write) {
  const std::string temporary = output + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    write(out);
    out.flush();
    if (!out) {
      throw std::runtime_error("cannot write " + temporary);
    }
  }
  if (std::rename(temporary.c_str(), output.c_str()) != 0) {
    throw std::runtime_error("cannot rename " + temporary + " to " + output);
  }
}

}  // namespace yomitas::tools
