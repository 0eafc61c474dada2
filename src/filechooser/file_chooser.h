// The file chooser: a sorted, scrollable list of a directory's subdirectories and files of one
// extension on the side panel, with the highlighted entry's full path in an editable name field
// on the bottom row. It owns the ChooserState, which lives for the whole run so that a second
// call for the same file reopens on the same page and entry.
#pragma once

#include <array>
#include <cstdint>

#include "console/console.h"
#include "console/text.h"
#include "filechooser/dos_directory.h"
#include "filechooser/file_entry.h"
#include "graphics/call_layer.h"
#include "hardcopy/hard_copy.h"
#include "plot/plot_package.h"
#include "ui/field_editor.h"
#include "ui/panels.h"
#include "ui/scroll_list.h"

namespace yomitas::filechooser {

inline constexpr std::size_t kMaxEntries = 300;
inline constexpr std::size_t kLastPathBytes = 40;
inline constexpr std::size_t kDirBytes = 50;
inline constexpr std::size_t kNameBytes = 13;

// What ClassifyPath finds a path to be.
inline constexpr int32_t kPathReadableFile = 0;
inline constexpr int32_t kPathParent = 1;
inline constexpr int32_t kPathDirectory = 2;
inline constexpr int32_t kPathInvalidName = 3;
inline constexpr int32_t kPathCannotOpen = 4;

struct ChooserState {
  // The search text of the list on screen; after a choice, the chosen path.
  console::FixedText<kLastPathBytes> lastPath{"A:\\"};
  int32_t firstShown = 1;  // entry in the list's top row
  int32_t cursor = 0;      // highlighted row, from 1; also how the list interaction ended
  std::array<FileEntry, kMaxEntries> entries{};
  int32_t count = 0;
};

// What the other layers the chooser is built over.
struct ChooserLayers {
  console::Console& console;
  graphics::GraphicsCallLayer& graphics;
  plot::PlotPackage& plot;
  hardcopy::HardCopy& hard_copy;
  ui::Panels& panels;
  ui::FieldEditor& fields;
  ui::ScrollList& list;
  DosDirectory& directory;
};

class FileChooser {
 public:
  explicit FileChooser(const ChooserLayers& layers);

  // dir (50 bytes) in and out: the directory listed, ending in "\", blank for the current one;
  // ext (4 bytes): ".IMG"; path (50 bytes): in, the last choice; out, the chosen file's path;
  // name (13 bytes) out: its name. status: KEY_ESC, or the list row of the choice (1 when typed).
  void ChooseFile(console::MutableText dir, console::TextView ext, console::MutableText path,
                  console::MutableText name, int32_t& status);

  // The list interaction; how it ended is left in the state's cursor: KEY_ESC, 0 for an emptied
  // field, or the row chosen (1 for a typed path), with path holding the field's text.
  void FileListSelect(console::TextView dir, console::TextView ext, console::MutableText path);
  // The path the entry stands for, cut to path's length.
  static void EntryPath(console::TextView dir, console::TextView ext, console::MutableText path,
                        const FileEntry& entry);
  // kPathReadableFile, kPathParent, kPathDirectory, kPathInvalidName or kPathCannotOpen (0 to 4).
  // dir and name are changed as the result says; dir is kept on an invalid name.
  int32_t ClassifyPath(console::TextView path, console::MutableText dir, console::MutableText name);

  const ChooserState& state() const { return state_; }

 private:
  enum class Next { kList, kDriveList, kInteract, kDone };

  void currentDirectory(console::MutableText dir);
  void listDirectory(console::MutableText dir, console::TextView ext);
  void listDrives(console::MutableText dir);
  void sortEntries();
  void keepPositionInList();
  void showHeader(console::TextView header);
  Next checkChoice(console::MutableText dir, console::MutableText path, console::MutableText name,
                   int32_t& status);
  void showMessage(console::TextView message);
  void markRow(int32_t row, int32_t colour, int32_t reverse);
  void showField(console::TextView path, console::MutableText field);
  int32_t listHeight() const;
  ui::ListItems listItems() const;

  console::Console& console_;
  graphics::GraphicsCallLayer& graphics_;
  plot::PlotPackage& plot_;
  hardcopy::HardCopy& hard_copy_;
  ui::Panels& panels_;
  ui::FieldEditor& fields_;
  ui::ScrollList& list_;
  DosDirectory& directory_;
  ChooserState state_;
};

}  // namespace yomitas::filechooser
