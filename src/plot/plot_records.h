// The plot package's shared records: the package state, the pen, the device frame, the graph
// area and side panel, and the text layout. One set lives in PlotPackage for the whole run; the
// package writes them and the toolkit, the menu and the file chooser read them.
#pragma once

#include <cstdint>

namespace yomitas::plot {

// A rectangle in the call layer's coordinates (origin bottom-left, y upwards), edges included.
struct Frame {
  int32_t x1 = 0;
  int32_t x2 = 0;
  int32_t y1 = 0;
  int32_t y2 = 0;
  friend constexpr bool operator==(Frame, Frame) = default;
};

struct PlotState {
  int32_t layoutMode = 0;   // 1..4 or -1..-4; negative: a light graph area
  int32_t device = 0;       // 0 until plInit has run; then 1, the graphics screen
  int32_t pageSelect = 0;   // 1: page 1 is shown and drawn; 0: page 2
  int32_t clipToGraph = 0;  // 1: toolkit drawing is clipped to the graph area, 0: to the frame
};

struct PenAttributes {
  int32_t penNumber = 0;
  int32_t penColour = 0;    // the drawing colour on the screen
  int32_t screenStyle = 0;  // the call layer's line style index
};

struct DeviceFrames {
  Frame screen;  // the plotting frame on the screen, in pixels
};

struct AreaFrames {
  Frame graph;  // the drawing area
  Frame panel;  // the side panel right of it
};

struct TextLayout {
  int32_t winLeft = 0;  // the text window, columns and rows counted from 1
  int32_t winRight = 0;
  int32_t winTop = 0;
  int32_t winBottom = 0;
  int32_t lineHeight = 0;  // pixels per text row
  int32_t charWidth = 0;   // pixels per text column
  int32_t panelLeft = 0;   // the side panel's text columns
  int32_t panelRight = 0;
  int32_t panelColour = 0;  // text colour 0..7 of the menu's and the chooser's panels
};

}  // namespace yomitas::plot
