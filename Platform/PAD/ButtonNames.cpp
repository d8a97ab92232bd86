/*
 * Turns button names from text into button bits by a linear search of two tables, one for the
 * remote with its SideStick and one for the classic pad. The tables are separate because the same
 * name, such as "A", can stand for different bits on the two devices.
 */
#include "Platform/PAD/ButtonNames.h"

#include "Platform/PAD/PAD.h"
#include "Platform/PAD/WPAD.h"

#include <strings.h>

namespace {

template <typename T>
struct FNamedBit {
  const char* Name;
  T Bit;
};

constexpr FNamedBit<uint32_t> RemoteButtons[] = {
    {"A", WPAD_BUTTON_A},       {"B", WPAD_BUTTON_B},         {"1", WPAD_BUTTON_1},       {"2", WPAD_BUTTON_2},
    {"Plus", WPAD_BUTTON_PLUS}, {"Minus", WPAD_BUTTON_MINUS}, {"Home", WPAD_BUTTON_HOME}, {"Up", WPAD_BUTTON_UP},
    {"Down", WPAD_BUTTON_DOWN}, {"Left", WPAD_BUTTON_LEFT},   {"Right", WPAD_BUTTON_RIGHT}, {"C", WPAD_BUTTON_C},
    {"Z", WPAD_BUTTON_Z},
};

constexpr FNamedBit<uint16_t> PadButtons[] = {
    {"A", PAD_BUTTON_A},   {"B", PAD_BUTTON_B},      {"X", PAD_BUTTON_X},       {"Y", PAD_BUTTON_Y},
    {"Z", PAD_TRIGGER_Z},  {"L", PAD_TRIGGER_L},     {"R", PAD_TRIGGER_R},      {"Start", PAD_BUTTON_START},
    {"Up", PAD_BUTTON_UP}, {"Down", PAD_BUTTON_DOWN}, {"Left", PAD_BUTTON_LEFT}, {"Right", PAD_BUTTON_RIGHT},
};

template <typename T, size_t N>
T Find(const FNamedBit<T> (&Table)[N], const std::string& Name) {
  for (const FNamedBit<T>& E : Table)
    if (HostNamesEqual(Name, E.Name)) return E.Bit;
  // 0 means an unknown name, so no table entry may have a bit of 0.
  return 0;
}

}  // namespace

bool HostNamesEqual(const std::string& A, const std::string& B) {
  // The size check comes first because strncasecmp over A's length alone would accept "Up" as a
  // match for "Upper".
  return A.size() == B.size() && strncasecmp(A.c_str(), B.c_str(), A.size()) == 0;
}

uint32_t HostWPADButtonFromName(const std::string& Name) { return Find(RemoteButtons, Name); }

uint16_t HostPADButtonFromName(const std::string& Name) { return Find(PadButtons, Name); }
