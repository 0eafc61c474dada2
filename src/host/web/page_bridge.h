// The page's JavaScript (page/page.js), as the C++ side calls it: the only file that knows it is
// running in a browser. The page queues what the person does (keys, text, the mouse, files opened,
// buttons) as events; the program's idle waits for the next one, or for a deadline, by giving the
// browser its turn (Asyncify suspends the program's whole call stack meanwhile).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace yomitas::host::page {

// What the page queued, as its event's kind and fields (page.js says which are which).
enum class EventKind : int32_t {
  kKeyDown = 1,       // text: KeyboardEvent.code; a: repeat, b: CTRL held, c: the key's letter
  kKeyUp = 2,         // text: KeyboardEvent.code
  kText = 3,          // text: UTF-8 the key or the input method typed
  kFocusLost = 4,     // the page lost the keyboard
  kMouseMove = 5,     // a, b: the pointer on the screen, in its 640 x 400 dots
  kMouseButtons = 6,  // a: left held, b: right held
  kMouseLeft = 7,     // the pointer left the screen: its next position starts afresh
  kSaveScreen = 8,    // a screen PNG to download
  kRestart = 9,       // start the machine again after it was switched off
  // Show the screen as the headless dumps show it (blinking cells on, no cursor) until the next
  // event, so that the canvas can be held to a dump pixel for pixel.
  kShowAsDumps = 10,
};

struct Event {
  EventKind kind{};
  int32_t a = 0;
  int32_t b = 0;
  int32_t c = 0;
  std::string text;
};

// The next queued event, if any.
std::optional<Event> takeEvent();
// Gives the browser its turn until an event is queued or ms milliseconds have passed. quiet: the
// program waits for the person alone (no timed wait, no script step to come), which the browser
// tests wait for.
void waitForEvent(int ms, bool quiet = false);
// Milliseconds since the page started, from the browser's monotonic clock.
int64_t nowMs();

// The frame on the canvas: 640 x 400 pixels of 0x00RRGGBB.
void showFrame(std::span<const uint32_t> frame);
// The same pixels as a PNG download, named after the screenshots the window saves.
void saveScreen(std::span<const uint32_t> frame);
// A printed page's dots (1 where printed), 640 across, to show, download and print.
void showPage(std::span<const uint8_t> dots, int height_dots);
void buzzer(bool sounding);
// A line under the screen: what was printed, saved, or went wrong.
void setStatus(const std::string& text);

// How many PC-98 keys the machine holds down now, for the browser tests of focus loss.
void heldKeys(int count);

// The key script in the page's address (#keys=...), or nothing.
std::optional<std::string> keyScript();
// The script has been played to its end and the machine waits for the person.
void scriptDone();
// The program ended with this status: the page says the machine is switched off.
void switchedOff(int status);

}  // namespace yomitas::host::page
