// How host file names appear to the program: the characters DOS allows in a name, the 8.3 test,
// upper-casing that never touches a Shift-JIS trail byte, the FCB-style wildcard match, and
// DosNameTable, which gives every entry of one host directory a DOS name (its own or a ~N alias)
// and keeps it for the whole run.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace yomitas::platform {

// Upper-cases ASCII letters; a Shift-JIS pair is copied as it is.
std::string dosUpper(std::string_view bytes);

// True when bytes form an 8.3 name: a 1-8 byte base, an optional dot and 1-3 byte extension, and
// only characters a DOS name may hold (no blank, no second dot, no split Shift-JIS pair).
bool fitsDosName(std::string_view bytes);

// The 11-byte blank-padded directory form of a name, or of a search text, where '*' fills the
// rest of its field with '?'. "." and ".." keep their dots in the base field.
using FcbName = std::array<uint8_t, 11>;
FcbName fcbName(std::string_view name);
// '?' in the pattern stands for any one byte, including a padding blank.
bool fcbMatches(const FcbName& pattern, const FcbName& name);

// The name DOS looks up for a path component: each part cut to its 8 or 3 bytes and a dot with
// nothing after it dropped, so "CT01." is "CT01" and "LONGFILENAME.IMG" is "LONGFILE.IMG".
std::string canonicalDosName(std::string_view name);

// UTF-8 host names to Shift-JIS (Microsoft's CP932) through the program's own CP932 tables.
class HostNameConverter {
 public:
  // nullopt when the name is not valid UTF-8 or holds a character Shift-JIS lacks.
  std::optional<std::string> toSjis(std::string_view utf8) const;
};

// The DOS names of one host directory. A name stays with its host entry while the entry exists,
// so two listings give the same names; a name is freed when its entry disappears.
class DosNameTable {
 public:
  DosNameTable() = default;
  // Listed and the DOS-name index point into the table's own nodes, which a move keeps and a
  // copy would not.
  DosNameTable(const DosNameTable&) = delete;
  DosNameTable& operator=(const DosNameTable&) = delete;
  DosNameTable(DosNameTable&&) = default;
  DosNameTable& operator=(DosNameTable&&) = default;

  // A DOS name held in place (at most 12 bytes and its NUL), so that sorting a large directory
  // compares neighbouring bytes instead of chasing pointers.
  struct Listed {
    std::array<uint8_t, 13> dos{};
    const std::string* host = nullptr;

    std::string_view dosName() const;
  };

  // Brings the table up to date with the host names the directory holds now and gives every
  // named entry, sorted by DOS name. New names are named in byte order: first those that fit
  // 8.3 as they are, then the aliases, so an alias never takes the own name of a sibling read
  // in the same pass. A directory read the same as last time costs one comparison per name.
  const std::vector<Listed>& update(std::vector<std::string> host_names,
                                    HostNameConverter& converter);

  // The host name shown as dos_name (upper case), or nullptr.
  const std::string* hostName(const std::string& dos_name) const;
  // The DOS name of a host entry the table knows, or nullptr.
  const std::string* dosName(const std::string& host_name) const;
  // Every named entry, sorted by DOS name, as the last update gave it.
  const std::vector<Listed>& listed() const { return sorted_; }
  // Frees the host names as the directory last gave them, kept only so that an update with the
  // same names costs one comparison each: for a table that is not updated again. A later update
  // still gives the same names, only without that shortcut.
  void forgetLastRead() { last_read_ = {}; }

 private:
  struct Named {
    std::string dos;
    uint32_t generation = 0;
  };

  void nameNewEntries(const std::vector<std::string>& host_names, HostNameConverter& converter);
  void assign(const std::string& host, std::string dos);
  void forgetVanished();
  void assignAlias(const std::string& host, std::string_view shown);

  std::unordered_map<std::string, Named> by_host_;
  std::unordered_map<std::string, const std::string*> by_dos_;  // to the key in by_host_
  // Next number to try for each alias stem and extension, so a thousand names sharing a stem
  // are aliased in linear time.
  std::unordered_map<std::string, uint32_t> next_alias_;
  uint32_t generation_ = 0;
  std::vector<std::string> last_read_;  // the host names as the directory gave them last time
  std::vector<Listed> sorted_;          // by_host_ in DOS-name order
};

}  // namespace yomitas::platform
