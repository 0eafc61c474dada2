/*
 * Carries calls between the C++ side and the JavaScript object Module.page: the EM_JS bodies run
 * in the browser on the program's own memory, and the namespace functions below wrap them in C++
 * types. Strings come in as UTF-8 through buffers the C++ side owns, with a length of -1 for
 * nothing there, while pixels and dots go out as views of that memory. Only the wait is
 * asynchronous; the other calls are plain synchronous ones.
 */
#include "host/web/page_bridge.h"

#include <emscripten.h>

#include <array>

// The functions of page.js, reached through the module's `page` object; see that file.
// NOLINTBEGIN: the bodies are JavaScript, which clang-format would take for C++
// clang-format off
EM_JS(int, yomitas_take_event, (int32_t * fields, char* text, int text_size), {
  const event = Module.page.takeEvent();
  if (!event) {
    // An event with no text has length 0, so its absence needs a value that no length can take.
    return -1;
  }
  HEAP32[fields >> 2] = event.kind;
  HEAP32[(fields >> 2) + 1] = event.a;
  HEAP32[(fields >> 2) + 2] = event.b;
  HEAP32[(fields >> 2) + 3] = event.c;
  stringToUTF8(event.text, text, text_size);
  return Math.min(lengthBytesUTF8(event.text), text_size - 1);
});
// The await suspends the program's call stack. A plain EM_JS body could not wait here without
// blocking the browser's event loop, which is what delivers the events waited for.
EM_ASYNC_JS(void, yomitas_wait_for_event, (int ms, int quiet),
            { await Module.page.waitForEvent(ms, quiet != 0); });
EM_JS(double, yomitas_now_ms, (), { return performance.now(); });
// The pointer is a byte address, so it indexes HEAPU8 unshifted, where the int32 fields above need
// >> 2. The view spans 640 * 400 * 4 = 1024000 bytes and is no copy: it shows whatever the memory
// holds later.
EM_JS(void, yomitas_show_frame, (const uint32_t* pixels),
      { Module.page.showFrame(HEAPU8.subarray(pixels, pixels + 640 * 400 * 4)); });
EM_JS(void, yomitas_save_screen, (const uint32_t* pixels),
      { Module.page.saveScreen(HEAPU8.subarray(pixels, pixels + 640 * 400 * 4)); });
// One byte per dot, not four: 400 rows make 256000 bytes.
EM_JS(void, yomitas_show_page, (const uint8_t* dots, int height),
      { Module.page.showPage(HEAPU8.subarray(dots, dots + 640 * height), height); });
EM_JS(void, yomitas_buzzer, (int sounding), { Module.page.buzzer(sounding != 0); });
EM_JS(void, yomitas_set_status, (const char* text), { Module.page.setStatus(UTF8ToString(text)); });
EM_JS(int, yomitas_key_script, (char* text, int text_size), {
  const script = Module.page.keyScript();
  if (script === null) {
    return -1;
  }
  stringToUTF8(script, text, text_size);
  return Math.min(lengthBytesUTF8(script), text_size - 1);
});
EM_JS(void, yomitas_held_keys, (int count), { Module.page.heldKeys(count); });
EM_JS(void, yomitas_script_done, (), { Module.page.scriptDone(); });
EM_JS(void, yomitas_switched_off, (int status), { Module.page.switchedOff(status); });
// clang-format on
// NOLINTEND

namespace yomitas::host::page {
namespace {

// Counts the closing NUL, so at most 1023 bytes of text arrive and a longer text is cut.
constexpr int kLongestText = 1024;  // an input method's text, a KeyboardEvent.code
constexpr int kLongestScript = 65536;

}  // namespace

std::optional<Event> takeEvent() {
  std::array<int32_t, 4> fields{};
  std::array<char, kLongestText> text{};
  const int length = yomitas_take_event(fields.data(), text.data(), kLongestText);
  if (length < 0) {
    return std::nullopt;
  }
  // The kind is cast unchecked, so the numbers page.js queues must be those of EventKind.
  return Event{static_cast<EventKind>(fields[0]), fields[1], fields[2], fields[3],
               std::string(text.data(), static_cast<std::size_t>(length))};
}

void waitForEvent(int ms, bool quiet) {
  yomitas_wait_for_event(ms, quiet ? 1 : 0);
}

int64_t nowMs() {
  return static_cast<int64_t>(yomitas_now_ms());
}

// Only the address crosses: the span must hold at least 640 * 400 = 256000 pixels, since its size
// is not looked at.
void showFrame(std::span<const uint32_t> frame) {
  yomitas_show_frame(frame.data());
}

void saveScreen(std::span<const uint32_t> frame) {
  yomitas_save_screen(frame.data());
}

void showPage(std::span<const uint8_t> dots, int height_dots) {
  yomitas_show_page(dots.data(), height_dots);
}

void buzzer(bool sounding) {
  yomitas_buzzer(sounding ? 1 : 0);
}

void setStatus(const std::string& text) {
  yomitas_set_status(text.c_str());
}

std::optional<std::string> keyScript() {
  std::string text(kLongestScript, '\0');
  const int length = yomitas_key_script(text.data(), kLongestScript);
  if (length < 0) {
    return std::nullopt;
  }
  // Cuts the 65536-byte buffer to the length reported; an empty script gives an empty string,
  // which is not the same as nullopt.
  text.resize(static_cast<std::size_t>(length));
  return text;
}

void heldKeys(int count) {
  yomitas_held_keys(count);
}

void scriptDone() {
  yomitas_script_done();
}

void switchedOff(int status) {
  yomitas_switched_off(status);
}

}  // namespace yomitas::host::page
