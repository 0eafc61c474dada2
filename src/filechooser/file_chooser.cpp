// The file chooser: listing, the drive list, the list interaction with its name field, and the
// check of the path the user chose or typed.
#include "filechooser/file_chooser.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "console/key_codes.h"
#include "filechooser/chooser_texts.h"
#include "filechooser/path_text.h"
#include "platform/sjis.h"

namespace yomitas::filechooser {
namespace {

using console::KeyCode;
using console::MutableText;
using console::TextView;

constexpr int32_t kFrameTop = 3;
constexpr int32_t kFrameBottom = 17;
// The 14 list rows run from 4 to 17, so the last one is kFrameBottom; the header shares row 3 with
// the frame's top.
constexpr int32_t kListTop = 4;
constexpr int32_t kListRows = 14;
constexpr int32_t kFieldRow = 20;
constexpr int32_t kFieldColumn = 14;
// The column right after the field: 14 + 40 bytes = 54. The 13-byte label printed at column 1 ends
// just before the field in the same way.
constexpr int32_t kFieldEndColumn = 54;
// Both headers are 17 bytes long and end in "]", so three digits at offset 13 fill offsets 13 to
// 15, right before the bracket.
constexpr int32_t kCountOffset = 13;
constexpr int32_t kMessageBeepMs = 1500;
constexpr int32_t kFileNameField = 3;  // file-name characters, letters upper case
constexpr int32_t kWholeGuideRow = 2;
constexpr int32_t kShiftHeld = 1;
constexpr std::size_t kSearchBytes = 79;  // a whole DOS path
constexpr std::size_t kFieldBytes = 40;
constexpr uint8_t kBackslash = 0x5C;
constexpr uint8_t kDot = 0x2E;
constexpr uint8_t kColon = 0x3A;
constexpr std::size_t kLongestExtension = 3;

std::size_t trimmed(TextView text) {
  return static_cast<std::size_t>(console::txtLength(text));
}

// Copies from into to, blank-padding what is left; a character the end of to would cut in half
// is dropped whole rather than left as a lone lead byte.
void putText(TextView from, MutableText to) {
  // If a double-width character straddles byte 40 of a 40-byte target, 39 bytes are copied and the
  // last one becomes a blank.
  std::size_t count = std::min(from.size(), to.size());
  if (count < from.size() && cutsAPair(from, count)) {
    --count;
  }
  std::copy_n(from.begin(), count, to.begin());
  std::fill(to.begin() + static_cast<std::ptrdiff_t>(count), to.end(), console::kBlank);
}

// The texts parts..., one after another, into to; false (to untouched) when they do not fit.
bool joinText(std::initializer_list<TextView> parts, MutableText to) {
  // The whole length is summed before anything is written, which is what keeps to untouched on
  // failure. The parts must not overlap to, because they are copied straight into it.
  std::size_t total = 0;
  for (TextView part : parts) {
    total += part.size();
  }
  if (total > to.size()) {
    return false;
  }
  auto out = to.begin();
  for (TextView part : parts) {
    out = std::copy(part.begin(), part.end(), out);
  }
  std::fill(out, to.end(), console::kBlank);
  return true;
}

bool sameText(TextView a, TextView b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

const FixedText<1> kBackslashText = "\\";
const FixedText<1> kStar = "*";

}  // namespace

FileChooser::FileChooser(const ChooserLayers& layers)
    : console_(layers.console),
      graphics_(layers.graphics),
      plot_(layers.plot),
      hard_copy_(layers.hard_copy),
      panels_(layers.panels),
      fields_(layers.fields),
      list_(layers.list),
      directory_(layers.directory) {}

// Runs the chooser as a small state machine: list, interact, check, and back again until a file is
// accepted or ESC is pressed. On acceptance status is the highlighted row counted from 1, or 1 for
// a typed path. ext must bring its own ".", since it is joined directly to "*" and to entry names.
void FileChooser::ChooseFile(MutableText dir, TextView ext, MutableText path, MutableText name,
                             int32_t& status) {
  int32_t top = 0, bottom = 0, left = 0, right = 0;
  console_.txtGetWindow(top, bottom, left, right);
  int32_t pen_x = 0, pen_y = 0;
  graphics_.grWhere(pen_x, pen_y);

  if (trimmed(dir) == 0) {
    currentDirectory(dir);
  }
  const std::size_t typed = trimmed(path);
  // The list position survives between calls only if path is the beginning of the remembered text;
  // an empty path matches as well. The length test comes first because first(typed) needs that
  // many bytes in lastPath.
  if (typed > kLastPathBytes || !sameText(path.first(typed), state_.lastPath.view().first(typed))) {
    state_.cursor = 1;
    state_.firstShown = 1;
  }
  panels_.uiPanelFrame(kFrameTop, kFrameBottom, ui::kPanelFramedWithRule);

  Next next = Next::kList;
  while (next != Next::kDone) {
    switch (next) {
      case Next::kList:
        listDirectory(dir, ext);
        next = Next::kInteract;
        break;
      case Next::kDriveList:
        listDrives(dir);
        next = Next::kInteract;
        break;
      case Next::kInteract:
        FileListSelect(dir, ext, path);
        panels_.uiClearLine(kWholeGuideRow);
        // state_.cursor doubles as the result of FileListSelect: KEY_ESC to cancel, 0 to ask for
        // the drives, otherwise the chosen row.
        if (state_.cursor == console::KEY_ESC) {
          status = console::KEY_ESC;
          next = Next::kDone;
        } else if (state_.cursor == 0) {
          next = Next::kDriveList;
        } else {
          next = checkChoice(dir, path, name, status);
        }
        break;
      case Next::kDone:
        break;
    }
  }
  // Both ways out of the loop pass here, so the caller's text window and graphics position are
  // restored after a cancel too.
  panels_.uiClearLine(kWholeGuideRow);
  console_.txtSetWindow(top, bottom, left, right);
  graphics_.grMove(pen_x, pen_y);
}

// The current directory of the current drive, ending in "\"; the drive's root when that does not
// fit the directory text.
void FileChooser::currentDirectory(MutableText dir) {
  int32_t drive = 0;
  directory_.dosCurrentDrive(drive);
  std::array<uint8_t, kSearchBytes> text{};
  // dosCurrentDir leaves the bytes after its result as they were, so they must be blanks for
  // trimmed to find the end.
  text.fill(console::kBlank);
  int32_t status = 0;
  directory_.dosCurrentDir(drive, text, status);
  const std::size_t length = trimmed(text);
  const TextView current = TextView(text).first(length);
  const bool ends_in_backslash = lastCharacter(current, length, kBackslash) == length - 1;
  if (ends_in_backslash ? joinText({current}, dir)
                        : joinText({current, kBackslashText.view()}, dir)) {
    return;
  }
  joinText({current.first(3)}, dir);
}

void FileChooser::listDirectory(MutableText dir, TextView ext) {
  std::array<uint8_t, kSearchBytes> search{};
  const TextView directory = TextView(dir).first(trimmed(dir));
  const TextView extension = ext.first(trimmed(ext));
  state_.count = 0;
  if (joinText({directory, kStar.view(), extension}, search)) {
    state_.lastPath = FixedText<kLastPathBytes>::copyOf(search);
    int32_t status = 0;
    directory_.dosListDir(static_cast<int32_t>(kMaxEntries),
                          TextView(search).first(trimmed(search)), state_.entries, state_.count,
                          status);
  }
  // The DOS status is not consulted: a failed search and one without matches both show as no
  // entries, and the user gets the drives to choose from.
  if (state_.count <= 0) {
    listDrives(dir);
    return;
  }
  sortEntries();
  keepPositionInList();
  showHeader(kFilesHeader);
}

// The drives that exist, in letter order, with the current drive's row highlighted.
void FileChooser::listDrives(MutableText dir) {
  int32_t current = 0;
  directory_.dosCurrentDrive(current);
  state_.count = 0;
  // Row 1 is the fallback when the current drive is not among those found.
  state_.cursor = 1;
  for (int32_t drive = 1; drive <= 15 && state_.count < static_cast<int32_t>(kMaxEntries);
       ++drive) {
    int32_t exists = 0;
    directory_.dosDriveExists(drive, exists);
    if (exists == 0) {
      continue;
    }
    FileEntry& entry = state_.entries[static_cast<std::size_t>(state_.count)];
    entry.fill(console::kBlank);
    entry[0] = static_cast<uint8_t>('A' + drive - 1);
    entry[1] = kColon;
    entry[2] = kBackslash;
    ++state_.count;
    if (drive == current) {
      state_.cursor = state_.count;
    }
  }
  std::fill(dir.begin(), dir.end(), console::kBlank);
  // The highlight stays on the current drive even when its row lies below the window.
  state_.firstShown = std::max(1, state_.cursor - kListRows + 1);
  // Turns the entry number into a row of the window: with 15 drives and the last one current,
  // firstShown is 2 and cursor becomes 14.
  state_.cursor -= state_.firstShown - 1;
  showHeader(kDrivesHeader);
}

// Directories ("+") before files ("-"), then by name; the marker is then dropped.
void FileChooser::sortEntries() {
  // Sorting needs the markers, so it must precede their removal. Run this once per listing: a
  // second pass would cut the first letter off each name.
  sortInChooserOrder(
      std::span(state_.entries).first(static_cast<std::size_t>(std::max(state_.count, 0))));
  for (int32_t i = 0; i < state_.count; ++i) {
    FileEntry& entry = state_.entries[static_cast<std::size_t>(i)];
    std::copy(entry.begin() + 1, entry.end(), entry.begin());
    entry.back() = console::kBlank;
  }
}

// A position kept from the last call may lie beyond a shorter new list.
void FileChooser::keepPositionInList() {
  const int32_t rows = listHeight();
  // With 20 entries and 14 rows, firstShown can be at most 7, so the window is always filled when
  // there are enough entries.
  state_.firstShown = std::clamp(state_.firstShown, 1, std::max(1, state_.count - rows + 1));
  state_.cursor = std::min(state_.cursor, rows);
}

void FileChooser::showHeader(TextView header) {
  const auto& layout = plot_.textLayout();
  console_.txtPrint(kFrameTop, layout.panelLeft, header, console::kTextWhite, 0);
  std::array<char, 16> digits{};
  std::snprintf(digits.data(), digits.size(), "%3d", static_cast<int>(state_.count));
  console_.txtPrint(kFrameTop, layout.panelLeft + kCountOffset,
                    TextView(reinterpret_cast<const uint8_t*>(digits.data()), 3),
                    console::kTextWhite, 0);
  std::array<uint8_t, 80> blanks{};
  blanks.fill(console::kBlank);
  // The clamp keeps the width inside the 80 blanks and stops a negative difference from turning
  // into a huge unsigned size.
  const auto width =
      static_cast<std::size_t>(std::clamp(layout.panelRight - layout.panelLeft + 1, 0, 80));
  // The list rows are wiped because a shorter list would otherwise leave lines of the previous one
  // below it.
  for (int32_t row = kListTop; row <= kFrameBottom; ++row) {
    console_.txtPrint(row, layout.panelLeft, TextView(blanks).first(width), console::kTextWhite, 0);
  }
}

int32_t FileChooser::listHeight() const {
  return std::min(kListRows, state_.count);
}

// The result is a view into state_.entries, not a copy, so the entries must stay unchanged while
// the list is in use.
ui::ListItems FileChooser::listItems() const {
  return ui::ListItems{
      TextView(state_.entries.front().data(), state_.entries.size() * kFileEntryBytes),
      static_cast<int32_t>(kFileEntryBytes), state_.count};
}

// Changes only attributes, so the row's text stays. The box's right column is inclusive, hence the
// - 1.
void FileChooser::markRow(int32_t row, int32_t colour, int32_t reverse) {
  const auto& layout = plot_.textLayout();
  const int32_t width = std::min(layout.panelRight - layout.panelLeft + 1, 19);
  console_.txtAttrBox(row, row, layout.panelLeft, layout.panelLeft + width - 1, 0, reverse, 0, 0,
                      colour);
}

void FileChooser::showField(TextView path, MutableText field) {
  putText(path, field);
  console_.txtPrint(kFieldRow, 1, kFieldLabel, console::kTextWhite, 0);
  console_.txtPrint(kFieldRow, kFieldEndColumn, kFieldEnd, console::kTextWhite, 0);
}

// Runs the list and the name field together: the highlighted entry's path is put in the field,
// uiField takes the input, and its final key moves the list or ends the loop. Results go out
// through path and state_.cursor; listing and checking are left to ChooseFile.
void FileChooser::FileListSelect(TextView dir, TextView ext, MutableText path) {
  const auto& layout = plot_.textLayout();
  const int32_t colour = layout.panelColour;
  const int32_t width = std::min(layout.panelRight - layout.panelLeft + 1, 19);
  const int32_t rows = listHeight();
  const ui::ListItems items = listItems();
  console_.txtSetWindow(kListTop, kListTop + kListRows - 1, layout.panelLeft, layout.panelRight);
  // row is a screen row, while state_.cursor counts from 1 within the window. A cursor of 0, or
  // one below the last used row, falls back to the first row.
  int32_t row =
      state_.cursor == 0 || state_.cursor > rows ? kListTop : kListTop + state_.cursor - 1;
  int32_t last = state_.firstShown + rows - 1;
  console_.txtSetColor(colour, 0);
  list_.uiListDraw(items, state_.firstShown, last, width, kListTop, layout.panelLeft);

  FixedText<kFieldBytes> field;
  for (;;) {
    markRow(row, console::kTextWhite, 1);
    // Row 6 with firstShown 5 is entry 7, stored at index 6. The range test covers an empty list,
    // where path is blanked instead.
    const int32_t entry = row - kListTop + state_.firstShown;
    if (entry >= 1 && entry <= state_.count) {
      EntryPath(dir, ext, path, state_.entries[static_cast<std::size_t>(entry - 1)]);
    } else {
      std::fill(path.begin(), path.end(), console::kBlank);
    }
    // Refilled on every turn, so text typed before a list key is replaced by the path of the entry
    // then highlighted.
    showField(path, field.bytes());
    KeyCode key = 0;
    int32_t shift = 0;
    fields_.uiField(kFieldRow, kFieldColumn, field.bytes(), static_cast<int32_t>(kFieldBytes),
                    kFileNameField, key, shift);
    // Set again after the input, so the list calls below work with the list's colour and window
    // whatever uiField left.
    console_.txtSetColor(colour, 0);
    console_.txtSetWindow(kListTop, kListTop + kListRows - 1, layout.panelLeft, layout.panelRight);
    key = std::abs(key);
    // With shift held only the two arrow keys act, as page keys; ESC and RETURN are ignored and
    // the loop goes on.
    if (shift == kShiftHeld) {
      if (key == console::KEY_UP) {
        list_.uiListPageUp(items, state_.firstShown, last, width);
      } else if (key == console::KEY_DOWN) {
        list_.uiListPageDown(items, state_.firstShown, last, width);
      }
    } else if (key == 0 || key == console::KEY_ESC) {
      markRow(row, colour, 0);
      // Hands the key itself to ChooseFile, which tells ESC from 0 by it. Typed text is not taken
      // over.
      state_.cursor = key;
      return;
    } else if (key == console::KEY_RETURN) {
      FixedText<kDirBytes> typed = FixedText<kDirBytes>::copyOf(field.view());
      // An unedited field still equals the highlighted entry's path, which tells a list choice
      // from a typed one. Both sides are cut to the same length because equal texts must also have
      // equal size.
      const bool chosen_from_list = sameText(path.first(std::min(path.size(), kDirBytes)),
                                             typed.view().first(std::min(path.size(), kDirBytes)));
      markRow(row, colour, chosen_from_list ? 1 : 0);
      // Row 6 gives 3. A typed path gives 1 and not 0, because 0 would open the drive list.
      state_.cursor = chosen_from_list ? row - kListTop + 1 : 1;
      putText(field.view(), path);
      return;
    } else if (key == console::KEY_ROLLUP) {
      // Rolling up moves the text upwards and so brings later entries into view. row is not passed
      // on, so the highlight keeps its screen row and lands on another entry.
      list_.uiListPageDown(items, state_.firstShown, last, width);
    } else if (key == console::KEY_ROLLDOWN) {
      list_.uiListPageUp(items, state_.firstShown, last, width);
    } else if (key == console::KEY_UP) {
      // The old row loses its highlight before the list moves; the start of the loop marks the row
      // that is current afterwards.
      markRow(row, colour, 0);
      list_.uiListLineUp(items, state_.firstShown, last, width, row);
    } else if (key == console::KEY_DOWN) {
      markRow(row, colour, 0);
      list_.uiListLineDown(items, state_.firstShown, last, width, row);
    } else if (key == console::KEY_COPY) {
      hard_copy_.hardCopy();
    }
    console_.kbFlush();
  }
}

void FileChooser::EntryPath(TextView dir, TextView ext, MutableText path, const FileEntry& entry) {
  // Relies on the layout after sortEntries: the name lies in the first 9 bytes and "<DIR>" starts
  // at offset 9.
  const TextView entry_name = TextView(entry).first(trimmed(TextView(entry).first(9)));
  const TextView directory = dir.first(trimmed(dir));
  const TextView extension = ext.first(trimmed(ext));
  // Tested before is_directory, because the parent entry carries "<DIR>" too. It gets no final
  // "\", so that ClassifyPath sees the path end in "..".
  const bool parent = entry[0] == kDot && entry[1] == kDot;
  const bool is_directory = sameText(TextView(entry).subspan(9, 5), FixedText<5>("<DIR>").view());
  // Larger than a DOS path, so the pieces are joined whole here and any cutting is left to
  // putText, which does not split a character.
  std::array<uint8_t, kSearchBytes + kFileEntryBytes> whole{};
  if (directory.empty()) {
    joinText({entry_name}, whole);
  } else if (parent) {
    joinText({directory, entry_name}, whole);
  } else if (is_directory) {
    joinText({directory, entry_name, kBackslashText.view()}, whole);
  } else {
    joinText({directory, entry_name, extension}, whole);
  }
  putText(TextView(whole).first(trimmed(whole)), path);
}

// Sorts a path by its ending and splits it into dir and name. name is written only when the last
// component is taken as a file name; dir is changed in the other cases as well and restored only
// for an invalid name.
int32_t FileChooser::ClassifyPath(TextView path, MutableText dir, MutableText name) {
  const std::size_t length = trimmed(path);
  if (length == 0) {
    return kPathInvalidName;
  }
  const TextView typed = path.first(length);
  // Comparing bytes is enough here, since 0x2E cannot be the second byte of a Shift-JIS character.
  if (length >= 2 && typed[length - 2] == kDot && typed[length - 1] == kDot) {
    // Up from the directory before the "..": its own "\" stands at length - 2.
    const auto parent_end =
        length >= 3 ? lastCharacter(typed, length - 3, kBackslash) : std::nullopt;
    // For A:\DATA\SUB\.. the length is 14, so the first 11 bytes are searched; the "\" at 7 is
    // found and dir becomes A:\DATA\.
    if (parent_end) {
      putText(typed.first(*parent_end + 1), dir);
    } else if (length == 5 && typed[1] == kColon && typed[2] == kBackslash) {
      putText(typed.first(3), dir);  // ".." at a root stays at the root
    } else {
      currentDirectory(dir);
    }
    return kPathParent;
  }
  const auto last_backslash = lastCharacter(typed, length, kBackslash);
  if (last_backslash == length - 1) {
    putText(typed, dir);
    return kPathDirectory;
  }
  // Saved before dir is overwritten, for the restore at the end.
  const FixedText<kDirBytes> old_dir = FixedText<kDirBytes>::copyOf(dir);
  const std::size_t name_start = last_backslash ? *last_backslash + 1 : 0;
  if (last_backslash) {
    putText(typed.first(name_start), dir);
  } else {
    currentDirectory(dir);
  }
  const TextView file_name = typed.subspan(name_start);
  putText(file_name, name);

  // The extension is what follows the name's first ".".
  const auto dot = firstCharacter(file_name, kDot);
  // X.IMG has 5 - 1 - 1 = 3 extension bytes and passes; X.JPEG has 4 and is marked invalid.
  int32_t result =
      dot && file_name.size() - *dot - 1 > kLongestExtension ? kPathInvalidName : kPathReadableFile;
  int32_t handle = 0;
  int32_t status = 0;
  // The path is opened as typed: without a "\", DOS resolves it against the current directory, the
  // same one that dir has just received.
  directory_.dosOpenRead(typed, handle, status);
  if (status != 0) {
    // Replaces an earlier invalid-name result, so a name with a long extension counts as invalid
    // only if DOS could open it.
    result = kPathCannotOpen;
  } else {
    directory_.dosClose(handle, status);
  }
  if (result == kPathInvalidName) {
    // After an invalid name the old list stays on the screen, and its entries must still be joined
    // to the directory they came from.
    putText(old_dir.view(), dir);
  }
  return result;
}

FileChooser::Next FileChooser::checkChoice(MutableText dir, MutableText path, MutableText name,
                                           int32_t& status) {
  // Puts in a missing root separator: A:X.IMG becomes A:\X.IMG, and A: alone becomes A:\, which
  // then lists the root. The shift drops the path's last byte, and it copies backwards because
  // source and target overlap.
  if (path.size() >= 3 && path[1] == kColon && path[2] != kBackslash) {
    std::copy_backward(path.begin() + 2, path.end() - 1, path.end());
    path[2] = kBackslash;
  }
  switch (ClassifyPath(path, dir, name)) {
    case kPathParent:
    case kPathDirectory:
      state_.cursor = 1;
      state_.firstShown = 1;
      return Next::kList;
    case kPathInvalidName:
      showMessage(kInvalidName);
      // Goes back to the same list without reading the directory again.
      return Next::kInteract;
    case kPathCannotOpen:
      showMessage(kNoSuchFile);
      // dir now holds the typed path's directory, so that directory is listed and
      // keepPositionInList fits the old position to it.
      return Next::kList;
    default:
      // Remembered so that a later call given this path opens with the list at the same position.
      state_.lastPath = FixedText<kLastPathBytes>::copyOf(path);
      status = state_.cursor;
      return Next::kDone;
  }
}

void FileChooser::showMessage(TextView message) {
  const int32_t column = plot_.textLayout().panelLeft;
  console_.txtPrint(kFieldRow, column, message, console::kTextRed, 0);
  // Stands between printing and blanking, so the message stays visible for as long as this call
  // takes. The label it may cover is printed again by showField.
  console_.conBeep(kMessageBeepMs);
  std::array<uint8_t, 80> blanks{};
  blanks.fill(console::kBlank);
  console_.txtPrint(kFieldRow, column, TextView(blanks).first(message.size()), console::kTextWhite,
                    0);
}

}  // namespace yomitas::filechooser
