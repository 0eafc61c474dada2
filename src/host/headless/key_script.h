// The key script of the headless runner: a UTF-8 text of key names, typed strings, held keys,
// mouse actions, waits and snapshots. It is read as a stream, a token at a time, so that a script
// of any length needs no more memory than its longest token; a malformed one is refused, as soon
// as the token at fault is read, with that token's line and column.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace yomitas::host {

// A key pressed at one idle and released at the next; modifier (SHIFT or CTRL, or 0) is held
// with it.
struct TapKey {
  uint8_t scan = 0;
  uint8_t character = 0;
  uint8_t modifier = 0;
  bool withModifier() const { return modifier != 0; }
  friend bool operator==(const TapKey&, const TapKey&) = default;
};

// Bytes put into the key buffer in one burst, as a front-end processor does.
struct TypeText {
  std::vector<uint8_t> bytes;
  friend bool operator==(const TypeText&, const TypeText&) = default;
};

struct HoldKey {
  uint8_t scan = 0;
  uint8_t character = 0;
  friend bool operator==(const HoldKey&, const HoldKey&) = default;
};

struct ReleaseKey {
  uint8_t scan = 0;
  friend bool operator==(const ReleaseKey&, const ReleaseKey&) = default;
};

// Buttons pressed at one idle and released at the next.
struct MouseClick {
  bool left = false;
  bool right = false;
  friend bool operator==(const MouseClick&, const MouseClick&) = default;
};

// Motion in pixels of the 640 x 400 screen, y growing downwards.
struct MouseMove {
  int dx_px = 0;
  int dy_px = 0;
  friend bool operator==(const MouseMove&, const MouseMove&) = default;
};

struct Wait {
  int64_t ms = 0;
  friend bool operator==(const Wait&, const Wait&) = default;
};

struct Snap {
  std::string name;
  friend bool operator==(const Snap&, const Snap&) = default;
};

using ScriptStep =
    std::variant<TapKey, TypeText, HoldKey, ReleaseKey, MouseClick, MouseMove, Wait, Snap>;

struct ScriptError : std::runtime_error {
  ScriptError(int at_line, int at_column, const std::string& message)
      : std::runtime_error(message), line(at_line), column(at_column) {}
  int line;    // 1-based
  int column;  // 1-based, in characters
};

// Reads a script's steps in turn from its bytes, which `read` gives a piece at a time: it fills
// its buffer with the next bytes and returns how many, 0 at the script's end. Only as much is
// read as the step asked for needs, and a token is kept only until its step is made.
class KeyScriptReader {
 public:
  using ReadBytes = std::function<std::size_t(std::span<char> buffer)>;

  explicit KeyScriptReader(ReadBytes read);
  ~KeyScriptReader();
  KeyScriptReader(const KeyScriptReader&) = delete;
  KeyScriptReader& operator=(const KeyScriptReader&) = delete;

  // The next step, or nothing at the end of the script; throws ScriptError at the first fault.
  // NAME*N gives N taps, one at a time.
  std::optional<ScriptStep> next();

  // Whether every byte read so far is in the steps given, but for blanks, comments and the end
  // of a line that the bytes end with: the next step then needs bytes not yet read.
  bool atLineEnd() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Reads a whole script; throws ScriptError on the first fault. NAME*N becomes N taps.
std::vector<ScriptStep> parseKeyScript(std::string_view text);

}  // namespace yomitas::host
