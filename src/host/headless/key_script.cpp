#include "host/headless/key_script.h"

#include <charconv>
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
// A token echoed in a message is cut to this many characters, so that a runaway token (a missing
// blank, a pasted file) still gives a message that fits on a line.
constexpr std::size_t kMaxEchoed = 40;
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

// A token as a message shows it: in full when short, else its start and an ellipsis.
std::string echoed(std::u32string_view text) {
  if (text.size() <= kMaxEchoed) {
    return utf8Of(text);
  }
  return utf8Of(text.substr(0, kMaxEchoed)) + "...";
}

bool isBlank(char32_t c) {
  return c == U' ' || c == U'\t' || c == U'\r' || c == U'\u3000';
}

class Tokenizer {
 public:
  explicit Tokenizer(std::u32string_view text) : text_(text) {}

  std::vector<Token> run() {
    std::vector<Token> tokens;
    while (at_ < text_.size()) {
      const char32_t c = text_[at_];
      if (c == U'\n') {
        ++line_;
        column_ = 1;
        ++at_;
      } else if (isBlank(c)) {
        advance();
      } else if (c == U'#') {
        while (at_ < text_.size() && text_[at_] != U'\n')
          advance();
      } else if (c == U'"') {
        tokens.push_back(quoted());
      } else {
        tokens.push_back(word());
      }
    }
    return tokens;
  }

 private:
  void advance() {
    ++at_;
    ++column_;
  }

  Token word() {
    Token token{{}, line_, column_, false};
    while (at_ < text_.size() && text_[at_] != U'\n' && text_[at_] != U'#' &&
           !isBlank(text_[at_])) {
      token.text.push_back(text_[at_]);
      advance();
    }
    return token;
  }

  Token quoted() {
    Token token{{}, line_, column_, true};
    advance();
    for (;;) {
      if (at_ >= text_.size() || text_[at_] == U'\n') {
        throw ScriptError(token.line, token.column, "unterminated string");
      }
      const char32_t c = text_[at_];
      if (c == U'"') {
        advance();
        return token;
      }
      if (c == U'\\') {
        advance();
        if (at_ >= text_.size() || (text_[at_] != U'"' && text_[at_] != U'\\')) {
          throw ScriptError(line_, column_ - 1,
                            "unknown escape in a string (only \\\" and \\\\ are known)");
        }
      } else if (c < 0x20 || c == 0x7F) {
        throw ScriptError(line_, column_, "a control character cannot be typed");
      }
      token.text.push_back(text_[at_]);
      advance();
    }
  }

  std::u32string_view text_;
  std::size_t at_ = 0;
  int line_ = 1;
  int column_ = 1;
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

class Parser {
 public:
  Parser(std::vector<Token> tokens, int end_line, int end_column)
      : tokens_(std::move(tokens)), end_line_(end_line), end_column_(end_column) {}

  std::vector<ScriptStep> run() {
    while (next_ < tokens_.size()) {
      step(tokens_[next_++]);
    }
    return std::move(steps_);
  }

 private:
  template <class Step, class... Fields>
  void add(Fields... fields) {
    steps_.emplace_back(std::in_place_type<Step>, Step{fields...});
  }

  [[noreturn]] static void fail(const Token& at, const std::string& message) {
    throw ScriptError(at.line, at.column, message);
  }

  // The next token, which must be there and be a word.
  const Token& operand(const std::string& message) {
    if (next_ >= tokens_.size()) {
      throw ScriptError(end_line_, end_column_, message);
    }
    if (tokens_[next_].quoted) {
      fail(tokens_[next_], message);
    }
    return tokens_[next_++];
  }

  void step(const Token& token) {
    if (token.quoted) {
      typeText(token);
      return;
    }
    const std::string word = utf8Of(token.text);
    if (word == "HOLD") {
      const NamedKey key = keyNamed(operand("HOLD needs a key name"));
      add<HoldKey>(key.scan, key.character);
    } else if (word == "RELEASE") {
      add<ReleaseKey>(keyNamed(operand("RELEASE needs a key name")).scan);
    } else if (word == "MOUSE") {
      mouse();
    } else if (word == "WAIT") {
      const Token& ms = operand("WAIT needs a time in milliseconds");
      const auto value = wholeNumber(ms.text, false);
      if (!value)
        fail(ms, "WAIT needs a time in milliseconds");
      if (*value > kMaxWaitMs)
        fail(ms, "WAIT is too long: at most " + std::to_string(kMaxWaitMs) + " ms (24 hours)");
      add<Wait>(*value);
    } else if (word == "SNAP") {
      const std::string message = "SNAP needs a name of letters, digits, '-' and '_'";
      const Token& name = operand(message);
      if (!isSnapName(name.text))
        fail(name, message);
      if (name.text == kFinalDumpName)
        fail(name, "SNAP final is taken: the end of the run writes final.*");
      add<Snap>(utf8Of(name.text));
    } else {
      tap(token);
    }
  }

  NamedKey keyNamed(const Token& token) { return keyNamed(token, token.text); }

  // The key called `name`; a fault is placed at `token`.
  NamedKey keyNamed(const Token& token, std::u32string_view name) {
    const auto key = findNamedKey(utf8Of(name));
    if (!key)
      fail(token, "unknown key name \"" + echoed(name) + "\"");
    return *key;
  }

  void tap(const Token& token) {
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
    steps_.insert(steps_.end(), static_cast<std::size_t>(count), ScriptStep(key));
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

  void mouse() {
    const std::string message = "MOUSE needs LEFT, RIGHT, BOTH or MOVE";
    const Token& what = operand(message);
    const std::string word = utf8Of(what.text);
    if (word == "LEFT" || word == "RIGHT" || word == "BOTH") {
      add<MouseClick>(word != "RIGHT", word != "LEFT");
      return;
    }
    if (word != "MOVE")
      fail(what, message);
    const std::string move_message = "MOUSE MOVE needs two whole numbers of pixels, DX DY";
    int delta[2] = {0, 0};
    for (int& d : delta) {
      const Token& number = operand(move_message);
      const auto value = wholeNumber(number.text, true);
      if (!value || *value < -kMaxMovePx || *value > kMaxMovePx)
        fail(number, move_message);
      d = static_cast<int>(*value);
    }
    add<MouseMove>(delta[0], delta[1]);
  }

  void typeText(const Token& token) {
    TypeText text;
    for (const char32_t c : token.text) {
      const auto bytes = converter_.bytesFor(c);
      if (bytes.empty()) {
        fail(token,
             "\"" + utf8Of(std::u32string(1, c)) + "\" cannot be typed: it has no Shift-JIS code");
      }
      text.bytes.insert(text.bytes.end(), bytes.begin(), bytes.end());
    }
    if (!text.bytes.empty()) {
      steps_.emplace_back(std::in_place_type<TypeText>, std::move(text));
    }
  }

  std::vector<Token> tokens_;
  int end_line_;
  int end_column_;
  std::size_t next_ = 0;
  std::vector<ScriptStep> steps_;
  ShiftJisConverter converter_;
};

// Line and column just past the last character, for operands missing at the end of the text.
std::pair<int, int> endOf(std::u32string_view text) {
  int line = 1;
  int column = 1;
  for (const char32_t c : text) {
    if (c == U'\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return {line, column};
}

}  // namespace

std::vector<ScriptStep> parseKeyScript(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) {
    text.remove_prefix(kByteOrderMark.size());  // as editors on Windows save UTF-8
  }
  std::size_t bad_at = 0;
  const auto decoded = decodeUtf8(text, bad_at);
  if (!decoded) {
    std::size_t ignored = 0;
    const auto [line, column] = endOf(*decodeUtf8(text.substr(0, bad_at), ignored));
    throw ScriptError(line, column, "the script is not valid UTF-8");
  }
  const auto [end_line, end_column] = endOf(*decoded);
  return Parser(Tokenizer(*decoded).run(), end_line, end_column).run();
}

}  // namespace yomitas::host
