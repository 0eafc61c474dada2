// Screen set-up, pages, palette and clearing: GD_INIT, GD_SCREEN, GD_VIEW, GD_PALETTE, GD_CLS.
// They program the display state (display on/off, pages, 16-colour mode, palette) through the
// machine's ports and keep the CRT BIOS's work-area flags in step with what they did.
#include "graphics/default_palette.h"
#include "graphics/graphics_driver.h"

namespace yomitas::graphics {
namespace {

namespace bios = platform::bios_area;

constexpr uint8_t kDisplayShown = 0x80;      // 054Ch bit 7: the graphics display is on
constexpr uint8_t kSwitchedOn = 0x01;        // 054Ch bit 0: extended graphics switched on
constexpr uint8_t kFourHundredLines = 0x40;  // 054Ch bit 6
constexpr uint8_t kEgcFitted = 0x40;         // 054Dh bit 6
constexpr uint8_t kTimingBit4 = 0x10;        // 054Dh bit 4
constexpr uint8_t kTimingBit3 = 0x08;        // 054Dh bit 3
constexpr uint8_t kFastTiming = 0x04;        // 054Dh bit 2: the GDC already runs at set 2's timing
constexpr uint8_t kDisplayPageBit = 0x20;    // bit 5 of the display control

}  // namespace

void GraphicsDriver::gdInit() {
  timing_work_ = kDisplayTimingSets;
  grcgOff();
  if ((biosByte(bios::kDisplayFlags) & kEgcFitted) != 0) {
    port(0x6A, 0x07);
    port(0x6A, 0x05);
    port(0x7C, 0x80);
    port16(0x4A0, 0xFFF0);
    port16(0x4A8, 0xFFFF);
    port(0x7C, 0x00);
    port(0x6A, 0x04);
    port(0x6A, 0x06);
  }
  grcg_usable_ = true;
  live_palette_ = kDefaultPalette;
  view_port_ = ViewPort{};
  screen_mode_ = 3;
  plane_count_code_ = 2;
  setScreen(3, 0, 1);
  foreground_ = 7;
  background_ = 0;
  port(0x6A, 0x01);  // 16 colours, analog palette
  live_palette_ = kDefaultPalette;
  programPalette();
}

void GraphicsDriver::gdScreen() {
  setScreen(block_.byte(0), block_.byte(2), block_.byte(3));
}

void GraphicsDriver::setScreen(uint8_t mode, uint8_t access_page, uint8_t display_control) {
  waitIdle();
  screen_mode_ = mode;
  screen_half_ = 0;
  display_on_ = static_cast<uint8_t>(display_control & ~kDisplayPageBit);
  display_page_ = (display_control & kDisplayPageBit) != 0 ? 1 : 0;
  access_page_ = access_page;
  port(0xA6, access_page_);

  waitVsync(false);
  gdcCommand(0x0D);  // display on
  setBiosByte(bios::kGraphicsCapability, biosByte(bios::kGraphicsCapability) | kDisplayShown);

  const uint8_t flags1 = biosByte(bios::kGraphicsCapability);
  const uint8_t flags2 = biosByte(bios::kDisplayFlags);
  if ((flags1 & kSwitchedOn) == 0 || (flags2 & kTimingBit4) == 0) {
    waitVsync(true);
    gdcCommand((flags1 & kDisplayShown) != 0 ? 0x0F : 0x0E);
    setBiosByte(bios::kDisplayFlags, flags2 & static_cast<uint8_t>(~kTimingBit3));
    gdcParameter(0x16);
  }

  if (display_on_ == 1) {
    selectDisplay();
  } else {
    displayOff();
  }
  programPalette();
  view_port_ = ViewPort{};
}

void GraphicsDriver::displayOff() {
  waitIdle();
  gdcCommand(0x0C);
  setBiosByte(bios::kGraphicsCapability,
              biosByte(bios::kGraphicsCapability) & static_cast<uint8_t>(~kDisplayShown));
}

void GraphicsDriver::selectDisplay() {
  const uint8_t flags1 = biosByte(bios::kGraphicsCapability);
  uint8_t flags2 = biosByte(bios::kDisplayFlags);
  if ((flags2 & kFastTiming) != 0) {
    selectPages(flags1, flags2);
    if ((flags2 & (kTimingBit4 | kTimingBit3)) == kTimingBit4) {
      setBiosByte(bios::kDisplayFlags, flags2 | kTimingBit3);
      gdcCommand(0x0F);
      gdcParameter(0x02);
    }
    return;
  }
  reprogramTiming(flags2);
  flags2 ^= kFastTiming;
  if ((flags2 & kTimingBit4) != 0) {
    flags2 |= kTimingBit3;
  }
  setBiosByte(bios::kDisplayFlags, flags2);
  selectPages(flags1, flags2);
  gdcCommand(static_cast<uint8_t>(0x20 + (flags2 & 0x03)));  // drawing mode
  const uint16_t pattern = machine_.memory().read16(bios::kPatternWord);
  gdcCommand(0x78);
  gdcParameter(static_cast<uint8_t>(pattern & 0xFF));
  gdcParameter(static_cast<uint8_t>(pattern >> 8));
  waitVsync(false);
  gdcCommand(0x0D);
  if ((flags1 & kDisplayShown) == 0) {
    displayOff();
    gdcCommand(0x0E);
  } else {
    gdcCommand(0x0F);
  }
  gdcParameter((flags2 & kTimingBit4) != 0 ? 0x02 : (flags2 & kTimingBit3) != 0 ? 0x06 : 0x16);
}

// Sends timing set 2 to the GDC with the display briefly stopped.
void GraphicsDriver::reprogramTiming(uint8_t flags2) {
  const DisplayTimingSet& set = timing_work_[1];
  waitIdle();
  waitVsync(false);
  gdcCommand(0x0C);
  waitVsync(false);
  gdcCommand(set.sync_command);
  for (std::size_t i = 0; i < set.sync_parameters.size(); ++i) {
    uint8_t parameter = set.sync_parameters[i];
    if (i == 0 && (flags2 & kTimingBit4) == 0) {
      parameter = (flags2 & kTimingBit3) != 0 ? 0x06 : 0x16;
    }
    gdcParameter(parameter);
  }
  port(0x6A, set.mode_values[0]);
  port(0x6A, set.mode_values[1]);
  gdcCommand(0x6E);
  waitVsync(false);
  gdcCommand(set.sync_command);
  gdcCommand(set.pitch_command);
  gdcParameter(set.pitch_parameter);
  gdcCommand(0x46);
  gdcParameter(0x00);
}

void GraphicsDriver::selectPages(uint8_t flags1, uint8_t flags2) {
  waitVsync(true);
  port(0xA4, display_page_);
  port(0x68, 0x02);  // colour
  port(0x68, 0x08);  // all 400 lines
  const bool full_height = (flags1 & kFourHundredLines) != 0;
  if (full_height) {
    gdcCommand(0x4B);
    gdcParameter(0x00);
  }
  // The display area starts at address 0 and runs 400 lines (or 200).
  gdcCommand(0x70);
  gdcParameter(0x00);
  gdcParameter(0x00);
  gdcParameter(full_height ? 0x00 : 0x80);
  const uint8_t length = full_height ? 0x19 : 0x0C;
  gdcParameter((flags2 & kFastTiming) != 0 ? static_cast<uint8_t>(length + 0x40) : length);
}

void GraphicsDriver::programPalette() {
  for (std::size_t i = 0; i < live_palette_.size(); ++i) {
    const uint16_t value = live_palette_[i];
    port(0xA8, static_cast<uint8_t>(i));
    port(0xAA, static_cast<uint8_t>((value >> 8) & 0x0F));
    port(0xAC, static_cast<uint8_t>((value >> 4) & 0x0F));
    port(0xAE, static_cast<uint8_t>(value & 0x0F));
  }
}

void GraphicsDriver::gdView() {
  waitIdle();
  view_port_ = ViewPort{block_.signedWord(0), block_.signedWord(2), block_.signedWord(4),
                        block_.signedWord(6)};
}

void GraphicsDriver::gdPalette() {
  waitIdle();
  // Indices above 15 fold onto the 16 entries, as the palette port keeps only four bits.
  live_palette_[block_.byte(0) & 0x0F] = static_cast<uint16_t>(block_.word(1) & 0x0FFF);
  programPalette();
}

void GraphicsDriver::gdCls() {
  waitIdle();
  const uint8_t flags = block_.byte(0);
  if ((flags & 0x01) != 0) {
    machine_.dosConsole().output(0x1A);  // clear the text screen
    machine_.dosConsole().output(0x1E);  // cursor home
  }
  if ((flags & 0x02) != 0) {
    solidFill(view_port_.x1, view_port_.y1, view_port_.x2, view_port_.y2, background_);
    grcgOff();
  }
}

}  // namespace yomitas::graphics
