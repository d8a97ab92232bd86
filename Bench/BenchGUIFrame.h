// The GUI frame benchmark's set-up, which the list benchmark draws on too: the
// GUI package loaded from its tables, a controller on a 640 x 480 viewport
// whose render interface keeps what it is sent, and the framed style with a
// font of 6 x 10 glyphs. Made once, on first use.
#pragma once

class UCanvas;
class UGUIController;
class UGUIStyles;

namespace GUIFrameBench {

struct FGUIBenchView {
  UCanvas* Canvas;
  UGUIController* Controller;
  UGUIStyles* Style;
  long long (*VertexBytes)();  // vertex bytes the interface was sent so far
};
FGUIBenchView GUIBenchView();

}  // namespace GUIFrameBench
