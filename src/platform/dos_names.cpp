// DOS names for host entries: the 8.3 test, the ~N aliases and the wildcard match on the 11-byte
// directory form. Every walk over a name steps over Shift-JIS pairs whole, because a trail byte
// can look like a backslash, a lower-case letter or a bar.
#include "platform/dos_names.h"

#include <algorithm>

#include "platform/cp932.h"
#include "platform/sjis.h"

namespace yomitas::platform {
namespace {

// Turns host names into the 8.3 names a program sees and matches those names against wildcards. A
// directory read goes into update, which keeps the names given earlier, drops entries that have
// vanished and names the new ones: first those that fit as they stand, then the rest under ~N
// aliases. Two maps, host to DOS and DOS to host, must change together, and a sorted list is
// rebuilt from them. The matching side is separate: fcbName pads a name or pattern to 11 bytes and
// fcbMatches compares two such forms.
constexpr std::size_t kBaseBytes = 8;
constexpr std::size_t kExtensionBytes = 3;
// Six stem bytes leave room for "~1" in the 8-byte base; longer numbers shorten the stem further
// in assignAlias.
constexpr std::size_t kAliasStemBytes = 6;
constexpr uint32_t kLastAliasNumber = 9'999'999;  // "~9999999" fills a whole base

// The range takes in 0x5C (backslash) and the lower-case letters, but not 0x7F.
constexpr bool isSjisTrail(uint8_t byte) {
  return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
}

// One-byte characters allowed in a DOS name (letters of either case; the caller upper-cases).
constexpr bool isNameByte(uint8_t byte) {
  if (byte >= 0x80) {
    return byte >= 0xA1 && byte <= 0xDF;  // half-width katakana
  }
  if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
      (byte >= '0' && byte <= '9')) {
    return true;
  }
  return std::string_view("!#$%&'()-@^_`{}~").find(static_cast<char>(byte)) !=
         std::string_view::npos;
}

// char may be signed, so without the cast bytes from 0x80 up could compare as negative numbers.
uint8_t byteAt(std::string_view text, std::size_t i) {
  return static_cast<uint8_t>(text[i]);
}

// 2 for a Shift-JIS pair starting at i, otherwise 1.
std::size_t charBytes(std::string_view text, std::size_t i) {
  return isSjisLead(byteAt(text, i)) && i + 1 < text.size() ? 2 : 1;
}

// Looks at the trail byte only; the caller has already found a lead byte at i. A lead byte at the
// very end is no pair.
bool isValidPair(std::string_view text, std::size_t i) {
  return i + 1 < text.size() && isSjisTrail(byteAt(text, i + 1));
}

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<uint8_t>(c) < 0x80; });
}

// The leading max_bytes of text, never ending inside a pair.
std::string_view cutAtChar(std::string_view text, std::size_t max_bytes) {
  std::size_t end = 0;
  while (end < text.size()) {
    const std::size_t bytes = charBytes(text, end);
    if (end + bytes > max_bytes) {
      break;
    }
    end += bytes;
  }
  return text.substr(0, end);
}

// A part of an alias: blanks and dots dropped, characters DOS refuses turned into '_'.
std::string aliasPart(std::string_view part, std::size_t max_bytes) {
  std::string out;
  for (std::size_t i = 0; i < part.size();) {
    const uint8_t byte = byteAt(part, i);
    std::string_view piece = part.substr(i, 1);
    // A lead byte without a valid trail falls through to '_', and the byte after it is then judged
    // by itself.
    if (isSjisLead(byte) && isValidPair(part, i)) {
      piece = part.substr(i, 2);
    } else if (byte == ' ' || byte == '.') {
      piece = {};
    } else if (!isNameByte(byte)) {
      piece = "_";
    }
    i += isSjisLead(byte) && isValidPair(part, i) ? 2 : 1;
    // Stops at the first character that does not fit, so a pair is not split and no later, shorter
    // character takes its place.
    if (out.size() + piece.size() > max_bytes) {
      break;
    }
    out += dosUpper(piece);
  }
  return out;
}

// A name CP932 cannot hold still needs an alias: keep its ASCII and mark each run of other
// bytes with one '_'.
std::string asciiFallback(std::string_view host) {
  std::string out;
  bool in_run = false;
  for (const char c : host) {
    const bool other = static_cast<uint8_t>(c) >= 0x80;
    if (!other) {
      out += c;
    } else if (!in_run) {
      out += '_';
    }
    in_run = other;
  }
  return out;
}

void fillField(std::string_view name, std::size_t& i, FcbName& out, std::size_t start,
               std::size_t width) {
  std::size_t used = 0;
  while (i < name.size() && name[i] != '.') {
    if (name[i] == '*') {
      while (used < width) {
        out[start + used++] = '?';
      }
      ++i;
      continue;
    }
    const std::size_t bytes = charBytes(name, i);
    if (used + bytes <= width) {
      for (std::size_t k = 0; k < bytes; ++k) {
        out[start + used++] = byteAt(name, i + k);
      }
    } else {
      // Marks the field as full. With 7 bytes used, a pair does not fit, and a single byte after
      // it must not slip into the eighth place.
      used = width;  // DOS cuts an over-long part short
    }
    i += bytes;
  }
}

}  // namespace

// Only ASCII letters standing alone change: the pair 83 61 keeps its 61, which by itself would be
// 'a'.
std::string dosUpper(std::string_view bytes) {
  std::string out(bytes);
  for (std::size_t i = 0; i < out.size();) {
    const std::size_t step = charBytes(out, i);
    if (step == 1 && out[i] >= 'a' && out[i] <= 'z') {
      out[i] = static_cast<char>(out[i] - 'a' + 'A');
    }
    i += step;
  }
  return out;
}

// Lengths count bytes, so a pair uses two of the eight. Exactly one dot may appear, with something
// on both sides: "A.B" fits, while "A.", ".A" and "A.B.C" do not.
bool fitsDosName(std::string_view bytes) {
  std::size_t base = 0;
  std::size_t extension = 0;
  bool dot = false;
  for (std::size_t i = 0; i < bytes.size();) {
    const uint8_t byte = byteAt(bytes, i);
    std::size_t step = 1;
    if (isSjisLead(byte)) {
      if (!isValidPair(bytes, i)) {
        return false;
      }
      step = 2;
    } else if (byte == '.') {
      if (dot) {
        return false;
      }
      dot = true;
      ++i;
      continue;
    } else if (!isNameByte(byte)) {
      return false;
    }
    (dot ? extension : base) += step;
    i += step;
  }
  return base >= 1 && base <= kBaseBytes &&
         (!dot || (extension >= 1 && extension <= kExtensionBytes));
}

// Anything from a second dot on is ignored. "." and ".." are copied literally, since the dot would
// otherwise be taken as the separator and leave the field blank.
FcbName fcbName(std::string_view name) {
  FcbName out{};
  out.fill(' ');
  if (name == "." || name == "..") {
    std::copy(name.begin(), name.end(), out.begin());
    return out;
  }
  std::size_t i = 0;
  fillField(name, i, out, 0, kBaseBytes);
  if (i < name.size() && name[i] == '.') {
    ++i;
    fillField(name, i, out, kBaseBytes, kExtensionBytes);
  }
  return out;
}

// '?' also matches a padding blank, so "A?.TXT" finds "A.TXT". It stands for one byte, so a
// Shift-JIS pair takes two. Case is not folded here; both sides must already agree in it.
bool fcbMatches(const FcbName& pattern, const FcbName& name) {
  for (std::size_t k = 0; k < pattern.size(); ++k) {
    if (pattern[k] != '?' && pattern[k] != name[k]) {
      return false;
    }
  }
  return true;
}

// Goes through the 11-byte form so that over-long parts are cut as DOS cuts them:
// "LONGFILENAME.TEXT" becomes "LONGFILE.TEX". Letter case stays as given.
std::string canonicalDosName(std::string_view name) {
  if (name == "." || name == "..") {
    return std::string(name);
  }
  const FcbName fcb = fcbName(name);
  const auto text = [&fcb](std::size_t start, std::size_t width) {
    std::string_view part(reinterpret_cast<const char*>(fcb.data()) + start, width);
    // For an all-blank field find_last_not_of gives npos, and adding 1 wraps to 0, which yields an
    // empty part.
    return part.substr(0, part.find_last_not_of(' ') + 1);
  };
  std::string out(text(0, kBaseBytes));
  if (const std::string_view extension = text(kBaseBytes, kExtensionBytes); !extension.empty()) {
    out += '.';
    out += extension;
  }
  return out;
}

std::optional<std::string> HostNameConverter::toSjis(std::string_view utf8) const {
  // ASCII is the same bytes in Shift-JIS, and most names are ASCII.
  if (isAscii(utf8)) {
    return std::string(utf8);
  }
  return utf8ToCp932(utf8);
}

const std::vector<DosNameTable::Listed>& DosNameTable::update(std::vector<std::string> host_names,
                                                              HostNameConverter& converter) {
  // The comparison includes order. The same names in another order go through the full pass, but
  // entries already named keep their names.
  if (host_names == last_read_) {
    return sorted_;
  }
  nameNewEntries(host_names, converter);
  last_read_ = std::move(host_names);
  sorted_.clear();
  sorted_.reserve(by_host_.size());
  for (const auto& [host, named] : by_host_) {
    Listed listed;
    std::copy_n(named.dos.begin(), std::min(named.dos.size(), listed.dos.size() - 1),
                listed.dos.begin());
    // Points at the key inside by_host_, so a list entry must not be used after its host entry is
    // erased.
    listed.host = &host;
    sorted_.push_back(listed);
  }
  std::sort(sorted_.begin(), sorted_.end(),
            [](const Listed& a, const Listed& b) { return a.dos < b.dos; });
  return sorted_;
}

void DosNameTable::nameNewEntries(const std::vector<std::string>& host_names,
                                  HostNameConverter& converter) {
  // Every entry still present is stamped with this number, as are new ones in assign; an older
  // stamp marks an entry as gone.
  ++generation_;
  std::vector<const std::string*> fresh;
  std::size_t known = 0;
  for (const std::string& name : host_names) {
    const auto it = by_host_.find(name);
    if (it == by_host_.end()) {
      fresh.push_back(&name);
    } else {
      it->second.generation = generation_;
      ++known;
    }
  }
  // Comes before the naming so that a new entry can take a DOS name a vanished one held. The count
  // is enough to tell only because a directory lists each name once.
  if (known < by_host_.size()) {
    forgetVanished();
  }
  // Sorting makes the names independent of the order the host lists entries in. Of "README" and
  // "readme", the first sorts ahead and keeps README; the second becomes README~1.
  std::sort(fresh.begin(), fresh.end(),
            [](const std::string* a, const std::string* b) { return *a < *b; });
  by_host_.reserve(by_host_.size() + fresh.size());
  by_dos_.reserve(by_dos_.size() + fresh.size());

  // Aliases wait until every fitting name is assigned, so a new file really called LONGFI~1.TEX is
  // not robbed of its name by an alias made in the same read.
  std::vector<std::pair<const std::string*, std::string>> need_alias;
  for (const std::string* host : fresh) {
    std::optional<std::string> shown =
        isAscii(*host) ? std::optional<std::string>(*host) : converter.toSjis(*host);
    if (shown) {
      *shown = dosUpper(*shown);
      if (fitsDosName(*shown) && !by_dos_.contains(*shown)) {
        assign(*host, std::move(*shown));
        continue;
      }
    }
    need_alias.emplace_back(host, shown ? std::move(*shown) : asciiFallback(*host));
  }
  for (const auto& [host, shown] : need_alias) {
    assignAlias(*host, shown);
  }
}

const std::string* DosNameTable::hostName(const std::string& dos_name) const {
  const auto it = by_dos_.find(dos_name);
  return it == by_dos_.end() ? nullptr : it->second;
}

const std::string* DosNameTable::dosName(const std::string& host_name) const {
  const auto it = by_host_.find(host_name);
  return it == by_host_.end() ? nullptr : &it->second.dos;
}

// The caller must have checked that dos is free: emplace would leave an existing by_dos_ entry
// pointing at the other host name.
void DosNameTable::assign(const std::string& host, std::string dos) {
  const auto named = by_host_.emplace(host, Named{std::move(dos), generation_}).first;
  by_dos_.emplace(named->second.dos, &named->first);
}

std::string_view DosNameTable::Listed::dosName() const {
  const auto end = std::find(dos.begin(), dos.end(), uint8_t{0});
  return {reinterpret_cast<const char*>(dos.data()), static_cast<std::size_t>(end - dos.begin())};
}

void DosNameTable::forgetVanished() {
  for (auto it = by_host_.begin(); it != by_host_.end();) {
    if (it->second.generation == generation_) {
      ++it;
      continue;
    }
    // Must precede the erase from by_host_, which destroys the DOS name used as the key here.
    by_dos_.erase(it->second.dos);
    it = by_host_.erase(it);
  }
}

// "Long file name.text" arrives in upper case and gets stem LONGFI and extension TEX, hence
// LONGFI~1.TEX. Leading dots go first, so ".bashrc" becomes BASHRC~1 and not a bare extension.
void DosNameTable::assignAlias(const std::string& host, std::string_view shown) {
  shown.remove_prefix(std::min(shown.find_first_not_of('.'), shown.size()));
  // A dot is never a trail byte, so the last one found byte-wise is a real dot.
  const std::size_t dot = shown.rfind('.');
  std::string stem = aliasPart(shown.substr(0, dot), kAliasStemBytes);
  const std::string extension = dot == std::string_view::npos
                                    ? std::string()
                                    : aliasPart(shown.substr(dot + 1), kExtensionBytes);
  if (stem.empty()) {
    stem.push_back('_');  // a name of dots and blanks only
  }
  // Each stem and extension has its own counter, so many similar names do not retry from 1.
  // Neither part contains a dot, which keeps the joined key unambiguous.
  uint32_t& next = next_alias_[stem + '.' + extension];
  next = std::max(next, uint32_t{1});
  while (next <= kLastAliasNumber) {
    const std::string number = std::to_string(next++);
    // One digit leaves 6 stem bytes, two leave 5, seven leave none. Shortened stems can meet:
    // LONGNA and LONGNB both give LONGN~10, which is why each alias is still looked up before use.
    std::string alias(cutAtChar(stem, kBaseBytes - 1 - number.size()));
    alias += '~';
    alias += number;
    if (!extension.empty()) {
      alias += '.';
      alias += extension;
    }
    if (!by_dos_.contains(alias)) {
      assign(host, std::move(alias));
      return;
    }
  }
}

}  // namespace yomitas::platform
