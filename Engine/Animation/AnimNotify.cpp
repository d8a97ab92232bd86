// The notify classes and their script tables.
#include "Engine/Animation/AnimNotify.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Client/Sound.h"
#include "Engine/Scene/SceneManager.h"

IMPLEMENT_CLASS(UAnimNotify)
IMPLEMENT_CLASS(UAnimNotify_Effect)
IMPLEMENT_CLASS(UAnimNotify_DestroyEffect)
IMPLEMENT_CLASS(UAnimNotify_Sound)
IMPLEMENT_CLASS(UAnimNotify_Script)
IMPLEMENT_CLASS(UAnimNotify_Scripted)
IMPLEMENT_CLASS(UAnimNotify_MatSubAction)

BEGIN_SCRIPT_LAYOUT(UAnimNotify)
  SCRIPT_PROPERTY(Revision, 0)
END_SCRIPT_LAYOUT(UAnimNotify)

BEGIN_SCRIPT_LAYOUT(UAnimNotify_Effect)
  SCRIPT_CLASS(EffectClass, AActor, CPF_Edit)
  SCRIPT_PROPERTY(Bone, CPF_Edit)
  SCRIPT_PROPERTY(OffsetLocation, CPF_Edit)
  SCRIPT_PROPERTY(OffsetRotation, CPF_Edit)
  SCRIPT_BOOL(EffectFlags, bAttach, ThisClass::bAttach, CPF_Edit)
  SCRIPT_PROPERTY(EffectTag, CPF_Edit)
  SCRIPT_PROPERTY(EffectDrawScale, CPF_Edit)
  SCRIPT_PROPERTY(EffectDrawScale3D, CPF_Edit)
  SCRIPT_PROPERTY(EffectWord, 0)
END_SCRIPT_LAYOUT(UAnimNotify_Effect)

BEGIN_SCRIPT_LAYOUT(UAnimNotify_DestroyEffect)
  SCRIPT_PROPERTY(DestroyTag, CPF_Edit)
  SCRIPT_BOOL(DestroyFlags, bExpireParticles, ThisClass::bExpireParticles, CPF_Edit)
END_SCRIPT_LAYOUT(UAnimNotify_DestroyEffect)

BEGIN_SCRIPT_LAYOUT(UAnimNotify_Sound)
  SCRIPT_PROPERTY(Sound, CPF_Edit)
  SCRIPT_PROPERTY(SoundWord, 0)
  SCRIPT_PROPERTY(Volume, CPF_Edit)
  SCRIPT_PROPERTY(Radius, CPF_Edit)
END_SCRIPT_LAYOUT(UAnimNotify_Sound)

BEGIN_SCRIPT_LAYOUT(UAnimNotify_Script)
  SCRIPT_PROPERTY(NotifyName, CPF_Edit)
END_SCRIPT_LAYOUT(UAnimNotify_Script)

SCRIPT_LAYOUT_EMPTY(UAnimNotify_Scripted)

BEGIN_SCRIPT_LAYOUT(UAnimNotify_MatSubAction)
  SCRIPT_PROPERTY(SubAction, CPF_Edit)
END_SCRIPT_LAYOUT(UAnimNotify_MatSubAction)

void UAnimNotify::PostEditChange() {
  UObject::PostEditChange();
  Revision++;
}
