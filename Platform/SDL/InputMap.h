// What the keyboard, the mouse and game controllers do on an Orb Remote with
// SideStick: the default mapping, overridden line by line by an input map file
// (--input-map=FILE). A line is "DEVICE NAME = TARGET":
//   DEVICE "key" (NAME as SDL names keys: "W", "Space", "Left Shift", "Escape"),
//          "mouse" (NAME "Left", "Middle", "Right", "X1", "X2") or
//          "pad" (a game controller's button or trigger as SDL names them:
//          "a", "b", "x", "y", "back", "guide", "start", "leftshoulder",
//          "rightshoulder", "dpup", "dpdown", "dpleft", "dpright",
//          "lefttrigger", "righttrigger", ...);
//   TARGET a remote or SideStick button (Platform/PAD/ButtonNames.h), "StickUp",
//          "StickDown", "StickLeft", "StickRight" (the SideStick stick, keys only),
//          "Thrust" (a thrust of the remote), "Shake" (the SideStick shaken while
//          held) or "None" (the input does nothing).
// The controllers' sticks are fixed: the left one is the SideStick stick, the right
// one the pointer.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <map>
#include <string>

struct FInputTarget {
  enum EKind { None, Button, StickUp, StickDown, StickLeft, StickRight, Thrust, Shake };
  EKind Kind = None;
  uint32_t Bit = 0;  // WPAD_BUTTON_* for Button
};

class FInputMap {
public:
  // The default mapping.
  FInputMap();
  // Applies the lines of a map over the mapping. A bad line refuses the whole
  // text (nothing of it is applied): false, Error "NAME:LINE: what is wrong".
  bool Apply(const std::string& Text, const std::string& Name, std::string* Error);
  bool Load(const std::string& Path, std::string* Error);

  FInputTarget Key(SDL_Keycode Key) const;
  FInputTarget Mouse(uint8_t Button) const;  // SDL_BUTTON_*
  FInputTarget PadButton(SDL_GameControllerButton Button) const;
  FInputTarget PadTrigger(SDL_GameControllerAxis Axis) const;

private:
  std::map<SDL_Keycode, FInputTarget> Keys;
  std::map<int, FInputTarget> MouseButtons;
  std::map<int, FInputTarget> PadInputs;  // buttons, then triggers after SDL_CONTROLLER_BUTTON_MAX
};
