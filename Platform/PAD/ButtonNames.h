// The names input scripts and input maps give the buttons (letter case ignored):
// Orb Remote and SideStick "A", "B", "1", "2", "Plus", "Minus", "Home", "Up",
// "Down", "Left", "Right", "C", "Z"; classic pad "A", "B", "X", "Y", "Z", "L",
// "R", "Start", "Up", "Down", "Left", "Right".
#pragma once

#include <cstdint>
#include <string>

// The WPAD_BUTTON_* bit of a name, or 0.
uint32_t HostWPADButtonFromName(const std::string& Name);
// The PAD_BUTTON_* or PAD_TRIGGER_* bit of a name, or 0.
uint16_t HostPADButtonFromName(const std::string& Name);
// Whether two names are equal ignoring ASCII letter case.
bool HostNamesEqual(const std::string& A, const std::string& B);
