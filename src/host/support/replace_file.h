// Writing a file in place of what a directory holds under its name: the bytes go to a new file
// in that directory that has no name yet, which takes the name once it is whole; where the name
// is held, or the file system makes no unnamed files, the new file has a short hidden name of
// fixed length beside it first (so that any name the file system takes can be replaced), which is
// then renamed over the name. A link of that name is replaced, never followed, and a reader never
// sees half a file. The new file's mode is the one the user's umask gives any new file. The hidden
// file holds a lock (flock) as long as this process has it, by which a batch that cleans up tells
// what a killed process left from what a live one is writing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string_view>

namespace yomitas::host {

// Whether the new file's bytes reach the disk before it takes the name (fsync): with kFlushed a
// power loss after the call leaves the name holding the old file or the whole new one, once the
// directory too is flushed (flushDirectory).
enum class FileSync : uint8_t { kNone, kFlushed };

// Throws HostError naming the file when it cannot be written; no temporary file is left behind.
void replaceFile(const std::filesystem::path& path, std::string_view bytes,
                 FileSync sync = FileSync::kNone);

// The same for a file made a piece at a time: produce calls its argument with each piece in turn,
// so that a large file needs no buffer of its whole size.
using WritePiece = std::function<void(std::string_view piece)>;
void replaceFile(const std::filesystem::path& path,
                 const std::function<void(const WritePiece&)>& produce,
                 FileSync sync = FileSync::kNone);

// The same for a writer that writes through the descriptor itself and seeks back into what it
// wrote (libtiff links each page to the one before): fill writes the whole file into fd, open for
// reading and writing at offset 0, and throws to give it up, when nothing takes the name.
using FillFile = std::function<void(int fd)>;
void replaceFileThrough(const std::filesystem::path& path, const FillFile& fill,
                        FileSync sync = FileSync::kNone);

// Writes all of bytes at fd's offset, as a fill does; throws HostError naming path when it
// cannot.
void writeBytes(int fd, std::string_view bytes, const std::filesystem::path& path);

// Writes bytes to an output the user names outright (a summary table): a device, FIFO or socket
// there is written into, never replaced; a link to a regular file is followed and that file
// replaced; any other name (a new one, a regular file, a link to anything else) replaced as
// replaceFile replaces it. With kFlushed a file replaced and its folder are flushed to the disk.
// Throws HostError naming the file when it cannot be written.
void writeOutputFile(const std::filesystem::path& path, std::string_view bytes, FileSync sync);

// What writeOutputFile writes at path: the file a link there leads to when that is a regular
// file, else path itself.
std::filesystem::path outputFileTarget(const std::filesystem::path& path);

// The hidden name a temporary file of replaceFile has: one prefix and six characters, whatever
// the final name.
inline constexpr std::string_view kTemporaryPrefix = ".yomitas-";

// Copies the whole of the open file from into to, at to's offset: by copy_file_range, or by read
// and write where the kernel refuses that (EXDEV, EINVAL); with kFlushed, to is flushed to the
// disk after. 0, or the errno of the failure.
int copyFile(int from, int to, FileSync sync);

// Flushes a directory's entries (the renames into it) to the disk; throws HostError when it
// cannot.
void flushDirectory(const std::filesystem::path& directory);

}  // namespace yomitas::host
