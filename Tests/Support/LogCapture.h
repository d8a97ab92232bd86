// An output device for tests that keeps every line with its category, for
// checks on what code logged (install it as GLog, or pass it where a device is
// taken). For the text alone, FStringOutputDevice serves.
#pragma once

#include <string>
#include <vector>

#include "Core/Foundation/OutputDevice.h"

class FLogCapture : public FOutputDevice {
public:
  struct FLine {
    std::string Text;
    EName Event;
  };
  std::vector<FLine> Lines;

  void Serialize(const TCHAR* Text, EName Event) override { Lines.push_back(FLine{Text, Event}); }

  // Whether a line is exactly Text.
  bool Has(const std::string& Text) const;
  // Whether a line holds Part, or starts with Prefix.
  bool Contains(const std::string& Part) const;
  bool HasPrefix(const std::string& Prefix) const;
  // The lines of category Event.
  INT Count(EName Event) const;
  // The first line, or "" when there is none (for failure messages).
  std::string First() const { return Lines.empty() ? std::string() : Lines[0].Text; }
};
