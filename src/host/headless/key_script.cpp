#include "host/headless/key_script.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

#include "host/keys/jis_layout.h"
#include "host/keys/named_keys.h"
#include "host/support/shift_jis.h"

namespace yomitas::host {
namespace {

constexpr int kMaxRepeat = 1000;
constexpr int64_t kMaxWaitMs = 24LL * 60 * 60 * 1000;
constexpr int kMaxMovePx = 10000;
constexpr std::size_t kMaxSnapName = 64;
// No word of the script is longer than a few dozen characters; a text is typed into a 16-entry
// key buffer. Tokens beyond these are refused as they grow, so that no token, however it runs
// on (a missing quote, a file of zeros), can take the memory.
constexpr std::size_t kMaxWordCharacters = 256;
constexpr std::size_t kMaxTextCharacters = 65536;
// A token echoed in a message is cut to this many characters, so that a runaway token (a missing
// blank, a pasted file) still gives a message that fits on a line.
constexpr std::size_t kMaxEchoed = 40;
// The script's bytes are read this many at a time.
constexpr std::size_t kPieceBytes = 4096;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
// The end of the run writes final.*; a snapshot of that name would be overwritten by it.
constexpr std::u32string_view kFinalDumpName = U"final";

struct Token {
  std::u32string text;
  int line = 1;
  int column = 1;
  bool quoted = false;
};

std::string utf8Of(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
    appendUtf8(out, c);
  }
  return out;
}

// Text as a message shows it: control characters spelt out (NUL as \0, the others as \xNN), so
// that a message holds nothing a terminal would swallow or a reader would stop at.
std::string readable(std::u32string_view text) {
  std::string out;
  for (const char32_t c : text) {
    if (c == 0) {
      out += "\\0";
    } else if (c < 0x20 || c == 0x7F) {
      char escape[16];  // room for any unsigned, as the compiler checks, though c < 80h
      std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
      out += escape;
    } else {
      appendUtf8(out, c);
    }
  }
  return out;
}

// A token as a message shows it: in full when short, else its start and an ellipsis.
std::string echoed(std::u32string_view text) {
  if (text.size() <= kMaxEchoed) {
    return readable(text);
  }
  return readable(text.substr(0, kMaxEchoed)) + "...";
}

bool isBlank(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\r' || c == U'\u3000';
}

// The script's characters, decoded from UTF-8 as its bytes come in, each with its line and column
// (a byte-order mark at the start is skipped, as editors on Windows save UTF-8).
class CharacterStream {
 public:
  explicit CharacterStream(KeyScriptReader::ReadBytes read) : read_(std::move(read)) {}

  // The next character, or nothing at the end; throws ScriptError where the UTF-8 is not valid.
  std::optional<char32_t> peek() {
    if (!peeked_) {
      decode();
    }
    return peeked_;
  }

  // Moves past the character peek() gave.
  void take() {
    begin_ += peeked_length_;
    if (*peeked_ == U'\n') {
      ++line_;
      column_ = 1;
    } else {
      ++column_;
    }
    peeked_.reset();
  }

  int line() const { return line_; }
  int column() const { return column_; }

  // Whether the bytes read and not yet taken are only blanks and comments, ending a line.
  bool onlyBlankLinesLeft() const {
    const std::string_view left(bytes_.data() + begin_, end_ - begin_);
    if (left.empty() || left.back() != '\n') {
      return false;
    }
    constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
    for (std::size_t at = 0; at < left.size();) {
      if (left[at] == '#') {
        at = left.find('\n', at);
      } else if (left.substr(at).starts_with(kIdeographicSpace)) {
        at += kIdeographicSpace.size();
      } else if (left[at] == ' ' || left[at] == '\t' || left[at] == '\r' || left[at] == '\n') {
        ++at;
      } else {
        return false;
      }
    }
    return true;
  }

 private:
  // Whether `wanted` bytes are there, reading more as needed unless the script ends first.
  bool have(std::size_t wanted) {
    if (end_ - begin_ >= wanted) {
      return true;
    }
    std::memmove(bytes_.data(), bytes_.data() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
    while (end_ < wanted && !ended_) {
      const std::size_t got = read_(std::span<char>(bytes_.data() + end_, bytes_.size() - end_));
      ended_ = got == 0;
      end_ += got;
    }
    return end_ >= wanted;
  }

  uint8_t byteAt(std::size_t offset) const { return static_cast<uint8_t>(bytes_[begin_ + offset]); }

  [[noreturn]] void invalid() const {
    throw ScriptError(line_, column_, "the script is not valid UTF-8");
  }

  void decode() {
    if (!started_) {
      started_ = true;
      if (have(kByteOrderMark.size()) &&
          std::string_view(bytes_.data() + begin_, kByteOrderMark.size()) == kByteOrderMark) {
        begin_ += kByteOrderMark.size();
      }
    }
    if (!have(1)) {
      return;  // the end of the script
    }
    const uint8_t lead = byteAt(0);
    const std::size_t extra = lead < 0x80             ? 0
                              : (lead & 0xE0) == 0xC0 ? 1
                              : (lead & 0xF0) == 0xE0 ? 2
                              : (lead & 0xF8) == 0xF0 ? 3
                                                      : 4;
    if (extra == 4 || !have(extra + 1)) {
      invalid();
    }
    static constexpr std::array<uint8_t, 4> kLeadBits = {0x7F, 0x1F, 0x0F, 0x07};
    static constexpr std::array<uint32_t, 4> kSmallest = {0, 0x80, 0x800, 0x10000};
    uint32_t c = lead & kLeadBits[extra];
    for (std::size_t k = 1; k <= extra; ++k) {
      if ((byteAt(k) & 0xC0) != 0x80) {
        invalid();
      }
      c = (c << 6) | (byteAt(k) & 0x3F);
    }
    if (c < kSmallest[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      invalid();  // an overlong form, beyond Unicode, or a surrogate
    }
    peeked_ = static_cast<char32_t>(c);
    peeked_length_ = extra + 1;
  }

  KeyScriptReader::ReadBytes read_;
  std::array<char, kPieceBytes> bytes_{};
  std::size_t begin_ = 0;  // bytes_[begin_, end_) are read and not yet decoded
  std::size_t end_ = 0;
  bool ended_ = false;
  bool started_ = false;
  std::optional<char32_t> peeked_;
  std::size_t peeked_length_ = 0;
  int line_ = 1;
  int column_ = 1;
};

class Tokenizer {
 public:
  explicit Tokenizer(CharacterStream& in) : in_(in) {}

  // The next token, or nothing at the end of the script.
  std::optional<Token> next() {
    while (const auto c = in_.peek()) {
      if (*c == U'\n' || isBlank(*c)) {
        in_.take();
      } else if (*c == U'#') {
        for (auto at = in_.peek(); at && *at != U'\n'; at = in_.peek()) {
          in_.take();
        }
      } else if (*c == U'"') {
        return quoted();
      } else {
        return word();
      }
    }
    return std::nullopt;
  }

 private:
  Token word() {
    Token token{{}, in_.line(), in_.column(), false};
    for (auto c = in_.peek(); c && *c != U'\n' && *c != U'#' && !isBlank(*c); c = in_.peek()) {
      if (token.text.size() == kMaxWordCharacters) {
        throw ScriptError(token.line, token.column,
                          "a word of more than " + std::to_string(kMaxWordCharacters) +
                              " characters: \"" + echoed(token.text) + "\"");
      }
      token.text.push_back(*c);
      in_.take();
    }
    return token;
  }

  Token quoted() {
    Token token{{}, in_.line(), in_.column(), true};
    in_.take();
    for (;;) {
      auto c = in_.peek();
      if (!c || *c == U'\n') {
        throw ScriptError(token.line, token.column, "unterminated string");
      }
      if (*c == U'"') {
        in_.take();
        return token;
      }
      if (*c == U'\\') {
        const int line = in_.line();
        const int column = in_.column();
        in_.take();
        c = in_.peek();
        if (!c || (*c != U'"' && *c != U'\\')) {
          throw ScriptError(line, column,
                            "unknown escape in a string (only \\\" and \\\\ are known)");
        }
      } else if (*c < 0x20 || *c == 0x7F) {
        throw ScriptError(in_.line(), in_.column(), "a control character cannot be typed");
      }
      if (token.text.size() == kMaxTextCharacters) {
        throw ScriptError(
            token.line, token.column,
            "a string of more than " + std::to_string(kMaxTextCharacters) + " characters");
      }
      token.text.push_back(*c);
      in_.take();
    }
  }

  CharacterStream& in_;
};

std::optional<int64_t> wholeNumber(const std::u32string& text, bool signed_allowed) {
  std::string ascii;
  for (const char32_t c : text) {
    if (c > 0x7F)
      return std::nullopt;
    ascii.push_back(static_cast<char>(c));
  }
  if (ascii.empty() || (!signed_allowed && (ascii[0] == '-' || ascii[0] == '+'))) {
    return std::nullopt;
  }
  const char* first = ascii.data() + (ascii[0] == '+' ? 1 : 0);
  int64_t value = 0;
  const auto [end, error] = std::from_chars(first, ascii.data() + ascii.size(), value);
  if (error != std::errc() || end != ascii.data() + ascii.size()) {
    return std::nullopt;
  }
  return value;
}

bool isSnapName(const std::u32string& text) {
  if (text.empty() || text.size() > kMaxSnapName)
    return false;
  for (const char32_t c : text) {
    const bool ok = (c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') ||
                    (c >= U'0' && c <= U'9') || c == U'-' || c == U'_';
    if (!ok)
      return false;
  }
  return true;
}

// Makes the steps from the tokens, one step at a time; NAME*N is kept as one tap and a count.
class Parser {
 public:
  Parser(Tokenizer& tokens, const CharacterStream& in) : tokens_(tokens), in_(in) {}

  bool repeating() const { return repeats_left_ > 0; }

  std::optional<ScriptStep> next() {
    if (repeats_left_ > 0) {
      --repeats_left_;
      return repeated_;
    }
    while (const auto token = tokens_.next()) {
      if (auto made = step(*token)) {
        return made;
      }
    }
    return std::nullopt;
  }

 private:
  [[noreturn]] static void fail(const Token& at, const std::string& message) {
    throw ScriptError(at.line, at.column, message);
  }

  // The next token, which must be there and be a word; one missing at the end of the script is
  // placed just past its last character.
  Token operand(const std::string& message) {
    auto token = tokens_.next();
    if (!token) {
      throw ScriptError(in_.line(), in_.column(), message);
    }
    if (token->quoted) {
      fail(*token, message);
    }
    return std::move(*token);
  }

  // The step a token begins, reading its operands; nothing for a text that types nothing.
  std::optional<ScriptStep> step(const Token& token) {
    if (token.quoted) {
      return typeText(token);
    }
    const std::string word = utf8Of(token.text);
    if (word == "HOLD") {
      const NamedKey key = keyNamed(operand("HOLD needs a key name"));
      return HoldKey{key.scan, key.character};
    }
    if (word == "RELEASE") {
      return ReleaseKey{keyNamed(operand("RELEASE needs a key name")).scan};
    }
    if (word == "MOUSE") {
      return mouse();
    }
    if (word == "WAIT") {
      const Token ms = operand("WAIT needs a time in milliseconds");
      const auto value = wholeNumber(ms.text, false);
      if (!value)
        fail(ms, "WAIT needs a time in milliseconds");
      if (*value > kMaxWaitMs)
        fail(ms, "WAIT is too long: at most " + std::to_string(kMaxWaitMs) + " ms (24 hours)");
      return Wait{*value};
    }
    if (word == "SNAP") {
      const std::string message = "SNAP needs a name of letters, digits, '-' and '_'";
      const Token name = operand(message);
      if (!isSnapName(name.text))
        fail(name, message);
      if (name.text == kFinalDumpName)
        fail(name, "SNAP final is taken: the end of the run writes final.*");
      return Snap{utf8Of(name.text)};
    }
    return tap(token);
  }

  NamedKey keyNamed(const Token& token) { return keyNamed(token, token.text); }

  // The key called `name`; a fault is placed at `token`.
  NamedKey keyNamed(const Token& token, std::u32string_view name) {
    const auto key = findNamedKey(utf8Of(name));
    if (!key)
      fail(token, "unknown key name \"" + echoed(name) + "\"");
    return *key;
  }

  ScriptStep tap(const Token& token) {
    std::u32string expression = token.text;
    int count = 1;
    if (const auto star = expression.rfind(U'*'); star != std::u32string::npos) {
      const auto value = wholeNumber(expression.substr(star + 1), false);
      if (!value || *value < 1 || *value > kMaxRepeat) {
        fail(token, "a repeat count must be a whole number from 1 to 1000");
      }
      count = static_cast<int>(*value);
      expression.resize(star);
    }
    uint8_t modifier = 0;
    for (const auto& [prefix, scan_code] :
         {std::pair{std::u32string_view(U"SHIFT+"), scan::kShift},
          std::pair{std::u32string_view(U"CTRL+"), scan::kCtrl}}) {
      if (expression.starts_with(prefix)) {
        modifier = scan_code;
        expression.erase(0, prefix.size());
        break;
      }
    }
    const TapKey key =
        modifier != 0 ? withModifier(modifier, Token{expression, token.line, token.column, false})
                      : plainTap(keyNamed(token, expression));
    repeated_ = key;
    repeats_left_ = count - 1;
    return key;
  }

  static TapKey plainTap(const NamedKey& key) { return TapKey{key.scan, key.character, 0}; }

  // SHIFT+ or CTRL+ with a key name or with one character of the JIS layout, which names the key
  // that types it (CTRL+A, SHIFT+1): the key gives what it gives with that modifier held.
  TapKey withModifier(uint8_t modifier, const Token& key_token) {
    const std::u32string& name = key_token.text;
    if (name.size() == 1 && name[0] < 0x80) {
      if (const auto key = findJisKey(static_cast<uint8_t>(name[0]))) {
        const uint8_t character =
            modifier == scan::kShift ? shiftedCharacter(*key) : controlCharacter(*key);
        return TapKey{key->scan, character, modifier};
      }
    }
    const NamedKey key = keyNamed(key_token);
    if (isModifier(key.scan)) {
      fail(key_token, "a modifier goes with a key name, not with another modifier");
    }
    return TapKey{key.scan, key.character, modifier};
  }

  ScriptStep mouse() {
    const std::string message = "MOUSE needs LEFT, RIGHT, BOTH or MOVE";
    const Token what = operand(message);
    const std::string word = utf8Of(what.text);
    if (word == "LEFT" || word == "RIGHT" || word == "BOTH") {
      return MouseClick{word != "RIGHT", word != "LEFT"};
    }
    if (word != "MOVE")
      fail(what, message);
    const std::string move_message = "MOUSE MOVE needs two whole numbers of pixels, DX DY, from " +
                                     std::to_string(-kMaxMovePx) + " to " +
                                     std::to_string(kMaxMovePx);
    int delta[2] = {0, 0};
    for (int& d : delta) {
      const Token number = operand(move_message);
      const auto value = wholeNumber(number.text, true);
      if (!value || *value < -kMaxMovePx || *value > kMaxMovePx)
        fail(number, move_message);
      d = static_cast<int>(*value);
    }
    return MouseMove{delta[0], delta[1]};
  }

  std::optional<ScriptStep> typeText(const Token& token) {
    TypeText text;
    for (const char32_t c : token.text) {
      const auto bytes = converter_.bytesFor(c);
      if (bytes.empty()) {
        fail(token, "\"" + readable(std::u32string(1, c)) +
                        "\" cannot be typed: it has no Shift-JIS code");
      }
      text.bytes.insert(text.bytes.end(), bytes.begin(), bytes.end());
    }
    if (text.bytes.empty()) {
      return std::nullopt;
    }
    return text;
  }

  Tokenizer& tokens_;
  const CharacterStream& in_;
  TapKey repeated_;  // the tap of NAME*N, and how many of its N are still to come
  int repeats_left_ = 0;
  ShiftJisConverter converter_;
};

}  // namespace

struct KeyScriptReader::State {
  explicit State(ReadBytes read) : characters(std::move(read)) {}
  CharacterStream characters;
  Tokenizer tokens{characters};
  Parser parser{tokens, characters};
};

KeyScriptReader::KeyScriptReader(ReadBytes read)
    : state_(std::make_unique<State>(std::move(read))) {}

KeyScriptReader::~KeyScriptReader() = default;

std::optional<ScriptStep> KeyScriptReader::next() {
  return state_->parser.next();
}

bool KeyScriptReader::atLineEnd() const {
  return !state_->parser.repeating() && state_->characters.onlyBlankLinesLeft();
}

std::vector<ScriptStep> parseKeyScript(std::string_view text) {
  KeyScriptReader reader([&text](std::span<char> buffer) {
    const std::size_t count = std::min(buffer.size(), text.size());
    std::memcpy(buffer.data(), text.data(), count);
    text.remove_prefix(count);
    return count;
  });
  std::vector<ScriptStep> steps;
  while (auto step = reader.next()) {
    steps.push_back(std::move(*step));
  }
  return steps;
}

}  // namespace yomitas::host
