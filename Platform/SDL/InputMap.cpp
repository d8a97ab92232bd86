/*
 * Parses input map text into three tables, for keys, mouse buttons and pad inputs, and looks
 * targets up in them. The constructor runs the built-in text through Apply and Load does the same
 * with a file's text, so both obey one grammar and later lines replace earlier entries for the
 * same input. Within a line the target is resolved first, then the device word chooses the table.
 */
#include "Platform/SDL/InputMap.h"

#include "Platform/Host/TextLines.h"
#include "Platform/PAD/ButtonNames.h"

namespace {

const char* const DefaultMap = R"(
mouse Left = B
mouse Right = A
key W = StickUp
key S = StickDown
key A = StickLeft
key D = StickRight
key Space = C
key Left Shift = Z
key Up = Up
key Down = Down
key Left = Left
key Right = Right
key 1 = 1
key 2 = 2
key E = Plus
key Q = Minus
key Escape = Home
key F = Thrust
key G = Shake
pad a = A
pad righttrigger = B
pad lefttrigger = Z
pad leftshoulder = C
pad x = 1
pad y = 2
pad start = Plus
pad back = Minus
pad guide = Home
pad dpup = Up
pad dpdown = Down
pad dpleft = Left
pad dpright = Right
)";

struct FNamedKind {
  const char* Name;
  FInputTarget::EKind Kind;
};
constexpr FNamedKind Kinds[] = {
    {"StickUp", FInputTarget::StickUp},       {"StickDown", FInputTarget::StickDown},
    {"StickLeft", FInputTarget::StickLeft},   {"StickRight", FInputTarget::StickRight},
    {"Thrust", FInputTarget::Thrust},         {"Shake", FInputTarget::Shake},
    {"None", FInputTarget::None},
};

struct FNamedMouse {
  const char* Name;
  uint8_t Button;
};
constexpr FNamedMouse MouseNames[] = {
    {"Left", SDL_BUTTON_LEFT}, {"Middle", SDL_BUTTON_MIDDLE}, {"Right", SDL_BUTTON_RIGHT},
    {"X1", SDL_BUTTON_X1},     {"X2", SDL_BUTTON_X2},
};

bool ParseTarget(const std::string& Name, FInputTarget& Out) {
  if (const uint32_t Bit = HostWPADButtonFromName(Name)) {
    Out = FInputTarget{FInputTarget::Button, Bit};
    return true;
  }
  for (const FNamedKind& K : Kinds)
    if (HostNamesEqual(Name, K.Name)) {
      Out = FInputTarget{K.Kind, 0};
      return true;
    }
  return false;
}

// Splitting and rejoining also shrinks inner gaps to one space, so "Left   Shift" becomes "Left
// Shift".
std::string Trim(const std::string& S) {
  const std::vector<std::string> Words = HostSplitWords(S);
  std::string Out;
  for (const std::string& W : Words) Out += (Out.empty() ? "" : " ") + W;
  return Out;
}

}  // namespace

FInputMap::FInputMap() {
  std::string Error;
  // Every line of the default text must parse: one bad line would leave the mapping empty, and the
  // message ends here.
  Apply(DefaultMap, "default input map", &Error);
}

bool FInputMap::Apply(const std::string& Text, const std::string& Name, std::string* Error) {
  // Lines change this copy, which replaces the mapping only after the last one has passed; inputs
  // the text leaves out keep their targets.
  FInputMap Next = *this;
  for (const FTextLine& Line : HostSplitTextLines(Text)) {
    auto Fail = [&](const std::string& Problem) {
      if (Error) *Error = Name + ":" + std::to_string(Line.Number) + ": " + Problem;
      return false;
    };
    const size_t Equals = Line.Text.find('=');
    if (Equals == std::string::npos) return Fail("\"DEVICE NAME = TARGET\" expected");
    const std::vector<std::string> Left = HostSplitWords(Line.Text.substr(0, Equals));
    const std::string TargetName = Trim(Line.Text.substr(Equals + 1));
    if (Left.size() < 2) return Fail("\"DEVICE NAME = TARGET\" expected");
    const std::string Device = Left[0];
    // Skips the device word and the single space that Trim leaves after it: "key Left Shift" from
    // offset 4 gives "Left Shift". The check for two words above keeps the offset inside the
    // string.
    const std::string Input = Trim(Line.Text.substr(0, Equals)).substr(Device.size() + 1);
    FInputTarget Target;
    if (!ParseTarget(TargetName, Target)) return Fail("unknown target \"" + TargetName + "\"");
    // Relies on the four stick kinds standing together in EKind, from StickUp to StickRight.
    const bool StickTarget = Target.Kind >= FInputTarget::StickUp && Target.Kind <= FInputTarget::StickRight;
    if (HostNamesEqual(Device, "key")) {
      const SDL_Keycode Key = SDL_GetKeyFromName(Input.c_str());
      if (Key == SDLK_UNKNOWN) return Fail("unknown key \"" + Input + "\"");
      Next.Keys[Key] = Target;
      continue;
    }
    // Keys have already moved on to the next line, so this stops only other devices, an unknown
    // one included.
    if (StickTarget) return Fail("the stick targets are for keys only");
    if (HostNamesEqual(Device, "mouse")) {
      const FNamedMouse* Found = nullptr;
      for (const FNamedMouse& M : MouseNames)
        if (HostNamesEqual(Input, M.Name)) Found = &M;
      if (!Found) return Fail("unknown mouse button \"" + Input + "\"");
      Next.MouseButtons[Found->Button] = Target;
    } else if (HostNamesEqual(Device, "pad")) {
      const SDL_GameControllerButton Button = SDL_GameControllerGetButtonFromString(Input.c_str());
      const SDL_GameControllerAxis Axis = SDL_GameControllerGetAxisFromString(Input.c_str());
      if (Button != SDL_CONTROLLER_BUTTON_INVALID) {
        Next.PadInputs[Button] = Target;
      } else if (Axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || Axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
        // Triggers share the table with buttons, shifted past the last button so the numbers
        // cannot meet: the left trigger, axis 4, is stored at SDL_CONTROLLER_BUTTON_MAX + 4.
        // PadTrigger must add the same offset.
        Next.PadInputs[int(SDL_CONTROLLER_BUTTON_MAX) + int(Axis)] = Target;
      } else {
        return Fail("unknown controller button \"" + Input + "\"");
      }
    } else {
      return Fail("unknown device \"" + Device + "\" (key, mouse or pad)");
    }
  }
  *this = std::move(Next);
  return true;
}

bool FInputMap::Load(const std::string& Path, std::string* Error) {
  std::string Text;
  return HostReadTextFile(Path, Text, Error) && Apply(Text, Path, Error);
}

namespace {
template <typename K>
FInputTarget Lookup(const std::map<K, FInputTarget>& Map, K Key) {
  const auto It = Map.find(Key);
  // An input without an entry reads the same as one mapped to "None".
  return It == Map.end() ? FInputTarget() : It->second;
}
}  // namespace

FInputTarget FInputMap::Key(SDL_Keycode Key) const { return Lookup(Keys, Key); }
// The cast matches the table's int key, since K must deduce alike from both arguments.
FInputTarget FInputMap::Mouse(uint8_t Button) const { return Lookup(MouseButtons, int(Button)); }
FInputTarget FInputMap::PadButton(SDL_GameControllerButton Button) const { return Lookup(PadInputs, int(Button)); }
FInputTarget FInputMap::PadTrigger(SDL_GameControllerAxis Axis) const {
  return Lookup(PadInputs, int(SDL_CONTROLLER_BUTTON_MAX) + int(Axis));
}
