/*
 * Parses an input script into a list of events and plays them back frame by frame. Parse checks
 * every line before any event takes effect, so ApplyFrame can use channels and values without
 * checking them again. Playback moves a cursor forward through the list and never back, which
 * relies on Parse refusing frame numbers that go down. Remote events change the channel's newest
 * input, while classic pad events change a button set kept in the script.
 */
#include "Platform/PAD/InputScript.h"

#include "Platform/Host/TextLines.h"
#include "Platform/PAD/ButtonNames.h"
#include "Platform/PAD/PAD.h"
#include "Platform/PAD/WPAD.h"

#include <cstdlib>

namespace {

using FEvent = FInputScript::FEvent;

struct FCommand {
  const char* Name;
  FEvent::EKind Kind;
  int Numbers;  // numeric arguments after the channel; -1: one or more button names
};

constexpr FCommand Commands[] = {
    {"connect", FEvent::Connect, 0},       {"disconnect", FEvent::Disconnect, 0},
    {"press", FEvent::Press, -1},          {"release", FEvent::Release, -1},
    {"stick", FEvent::Stick, 2},           {"pointer", FEvent::Pointer, 3},
    {"acc", FEvent::Acc, 3},               {"sidestickacc", FEvent::SideStickAcc, 3},
    {"attach", FEvent::Attach, 0},         {"detach", FEvent::Detach, 0},
    {"probe", FEvent::Probe, 1},           {"battery", FEvent::Battery, 1},
    {"padpress", FEvent::PadPress, -1},    {"padrelease", FEvent::PadRelease, -1},
};

// Accepts a decimal number only if it fills the whole text and lies from Low to High: "12x" fails
// because strtol stops at the x. Out is left untouched on failure.
bool ParseWhole(const std::string& Text, long Low, long High, long& Out) {
  if (Text.empty()) return false;
  char* End = nullptr;
  const long V = strtol(Text.c_str(), &End, 10);
  if (*End || V < Low || V > High) return false;
  Out = V;
  return true;
}

// Parses one line into E; returns what is wrong, or an empty text.
std::string ParseLine(const std::vector<std::string>& W, FEvent& E) {
  // W must hold at least one word, as W[0] is read before any size check.
  long Frame = 0;
  if (!ParseWhole(W[0], 0, 0x7fffffff, Frame)) return "\"" + W[0] + "\" is not a frame number";
  if (W.size() < 2) return "a command must follow the frame number";
  const FCommand* Command = nullptr;
  for (const FCommand& C : Commands)
    if (HostNamesEqual(W[1], C.Name)) Command = &C;
  if (!Command) return "unknown command \"" + W[1] + "\"";
  E = FEvent{uint32_t(Frame), Command->Kind, 0, 0, {0, 0, 0}};
  long Channel = 0;
  if (W.size() < 3 || !ParseWhole(W[2], 0, 3, Channel)) return std::string(Command->Name) + ": channel 0 to 3 expected";
  E.Channel = int32_t(Channel);
  // Chooses the name table: "X" is a button for padpress but an unknown one for press.
  const bool Pad = E.Kind == FEvent::PadPress || E.Kind == FEvent::PadRelease;
  if (Command->Numbers < 0) {
    if (W.size() < 4) return std::string(Command->Name) + ": button names expected";
    for (size_t i = 3; i < W.size(); ++i) {
      const uint32_t Bit = Pad ? HostPADButtonFromName(W[i]) : HostWPADButtonFromName(W[i]);
      if (!Bit) return "unknown button \"" + W[i] + "\"";
      // Several names on one line add up to one event, so they are pressed or released together.
      E.Buttons |= Bit;
    }
    return std::string();
  }
  // The 3 counts frame, command and channel: a pointer line needs 3 + 3 = 6 words. Extra words are
  // refused as well as missing ones.
  if (W.size() != size_t(3 + Command->Numbers))
    return std::string(Command->Name) + ": " + std::to_string(Command->Numbers) + " values expected after the channel";
  if (E.Kind == FEvent::Probe) {
    long Code = 0;
    if (HostNamesEqual(W[3], "auto")) {
      // The word "auto" changes the event's kind, not its value; Code stays 0 and playback ignores
      // it.
      E.Kind = FEvent::ProbeAuto;
    } else if (!ParseWhole(W[3], -2, 0, Code)) {
      return "probe: 0, -1, -2 or auto expected";
    }
    E.Value[0] = float(Code);
    return std::string();
  }
  if (E.Kind == FEvent::Battery) {
    long Level = 0;
    if (!ParseWhole(W[3], 0, WPAD_BATTERY_FULL, Level)) return "battery: level 0 to 4 expected";
    E.Value[0] = float(Level);
    return std::string();
  }
  for (int i = 0; i < Command->Numbers; ++i) {
    double V = 0;
    if (!HostParseNumber(W[3 + i], V)) return "\"" + W[3 + i] + "\" is not a number";
    // Stick and pointer positions run from -1 to 1; the pointer's valid flag is 0 or 1.
    const bool Unit = E.Kind == FEvent::Stick || (E.Kind == FEvent::Pointer && i < 2);
    if (Unit && (V < -1.0 || V > 1.0)) return "\"" + W[3 + i] + "\" is outside -1 to 1";
    if (E.Kind == FEvent::Pointer && i == 2 && V != 0.0 && V != 1.0) return "pointer: valid must be 0 or 1";
    E.Value[i] = float(V);
  }
  return std::string();
}

}  // namespace

std::unique_ptr<FInputScript> FInputScript::Parse(const std::string& Text, const std::string& Name,
                                                  std::string* Error) {
  std::unique_ptr<FInputScript> Script(new FInputScript());
  uint32_t LastFrame = 0;
  for (const FTextLine& Line : HostSplitTextLines(Text)) {
    FEvent E;
    std::string Problem = ParseLine(HostSplitWords(Line.Text), E);
    // Equal frames are allowed and keep their file order; only a step back is refused, such as
    // frame 5 after frame 8.
    if (Problem.empty() && E.Frame < LastFrame)
      Problem = "frame " + std::to_string(E.Frame) + " comes after frame " + std::to_string(LastFrame);
    if (!Problem.empty()) {
      if (Error) *Error = Name + ":" + std::to_string(Line.Number) + ": " + Problem;
      return nullptr;
    }
    LastFrame = E.Frame;
    Script->Events.push_back(E);
  }
  return Script;
}

std::unique_ptr<FInputScript> FInputScript::Load(const std::string& Path, std::string* Error) {
  std::string Text;
  if (!HostReadTextFile(Path, Text, Error)) return nullptr;
  return Parse(Text, Path, Error);
}

// Next stays at the first event not yet applied. With events at frames 3, 3 and 5, a call for
// frame 4 applies the first two and leaves the third for a later call. Cases that end in continue
// have done their work directly; those that end in break have edited In, which is stored after the
// switch.
void FInputScript::ApplyFrame(uint32_t Frame, double Time) {
  for (; Next < Events.size() && Events[Next].Frame <= Frame; ++Next) {
    const FEvent& E = Events[Next];
    // Read anew for each event, so that a press and a stick move in the same frame build on each
    // other instead of the later one undoing the earlier.
    FRemoteInput In = HostWPADInput(E.Channel);
    switch (E.Kind) {
      case FEvent::Connect:
        HostWPADConnect(E.Channel, Time);
        continue;
      case FEvent::Disconnect:
        HostWPADRemove(E.Channel);
        continue;
      case FEvent::Probe:
        HostWPADSetProbeResult(E.Channel, int32_t(E.Value[0]));
        continue;
      case FEvent::ProbeAuto:
        HostWPADProbeFollowsConnection(E.Channel);
        continue;
      case FEvent::Battery:
        HostWPADSetBattery(E.Channel, uint8_t(E.Value[0]));
        continue;
      case FEvent::PadPress:
      case FEvent::PadRelease:
        // HostPADSetButtons replaces the port's whole button set, so the script keeps the running
        // set itself. With A held, pressing B sends both. Even a padrelease makes the port report
        // a controller.
        PadButtons[E.Channel] = E.Kind == FEvent::PadPress ? (PadButtons[E.Channel] | E.Buttons)
                                                           : (PadButtons[E.Channel] & ~E.Buttons);
        HostPADSetButtons(E.Channel, PadButtons[E.Channel]);
        continue;
      case FEvent::Press:
        // C and Z may be held before a SideStick is attached: samples hide them until then.
        In.Held |= E.Buttons;
        break;
      case FEvent::Release:
        In.Held &= ~E.Buttons;
        break;
      case FEvent::Stick:
        In.Stick = {E.Value[0], E.Value[1]};
        break;
      case FEvent::Pointer:
        In.Pointer = {E.Value[0], E.Value[1]};
        In.PointerSeen = E.Value[2] != 0.0f;
        break;
      case FEvent::Acc:
        In.Acc = {E.Value[0], E.Value[1], E.Value[2]};
        break;
      case FEvent::SideStickAcc:
        In.SideStickAcc = {E.Value[0], E.Value[1], E.Value[2]};
        break;
      case FEvent::Attach:
        In.SideStick = true;
        break;
      case FEvent::Detach:
        In.SideStick = false;
        break;
    }
    // All events of one call share one Time, and an input set at the same time replaces the one
    // before. A press and its release therefore need different frames for a sample to see the
    // button held.
    HostWPADSetInput(E.Channel, In, Time);
  }
}
