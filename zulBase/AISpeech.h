// The AI's speech classes (package "zulBase"), registered with their script
// names and empty native tables until the speech arbitration is built: the
// level's speech manager and one voice's sounds.
#pragma once

#include "Engine/Actors/EngineInterfaces.h"

class AAISpeechManager : public AIAISpeechManager {
  DECLARE_CLASS(AAISpeechManager, AIAISpeechManager, 0x8, "zulBase")

public:
  virtual ~AAISpeechManager() { ConditionalDestroy(); }
};

class UVoiceType : public UObject {
  DECLARE_CLASS(UVoiceType, UObject, 0xC, "zulBase")

public:
  virtual ~UVoiceType() { ConditionalDestroy(); }
};

extern FNativeEntry GzulBaseAAISpeechManagerNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, AAISpeechManager)
extern FNativeEntry GzulBaseUVoiceTypeNatives[];
DECLARE_NATIVE_LOOKUP(zulBase, UVoiceType)
