// Registration of the AI's speech classes.
#include "zulBase/AISpeech.h"

#include "Core/Object/Class.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"

IMPLEMENT_CLASS(AAISpeechManager)
SCRIPT_LAYOUT_EMPTY(AAISpeechManager)
IMPLEMENT_CLASS(UVoiceType)
SCRIPT_LAYOUT_EMPTY(UVoiceType)

// Their natives come with the speech arbitration.
FNativeEntry GzulBaseAAISpeechManagerNatives[] = {{nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(zulBase, AAISpeechManager)
FNativeEntry GzulBaseUVoiceTypeNatives[] = {{nullptr, nullptr}};
IMPLEMENT_NATIVE_LOOKUP(zulBase, UVoiceType)
