// The server commandlet: runs the configured game engine without a client
// until exit is requested. Nothing in this system runs commandlets.
#pragma once

#include "Core/Object/TextBuffer.h"

class UServerCommandlet : public UCommandlet {
  DECLARE_CLASS(UServerCommandlet, UCommandlet, CLASS_Transient, "Engine")

public:
  // Run flags the static constructor sets in the class defaults; the others
  // keep the commandlet's.
  enum : DWORD {
    SERVER_RUN_FLAGS_SET = 0x80000000u | 0x40000000u | 0x08000000u,
    SERVER_RUN_FLAGS_CLEAR = 0x20000000u | 0x10000000u,
  };

  void StaticConstructor();

  // The server loop: the language of [Engine.Engine], the engine class
  // "ini:Engine.Engine.GameEngine" made and started, then frames until exit
  // is requested, capped by the engine's GetMaxTickRate. Returns 0.
  INT Main(const TCHAR* Parms) override;
};
