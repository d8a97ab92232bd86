// Animation notifies: objects a sequence of an animation set names at points
// in its time (an effect, the removal of effects, a sound, a script call, a
// scene sub-action). The content tools create them; old packages name a
// script function instead, which the set's loading turns into a script
// notify. Their fields are script properties, stored with the object. One
// notify object serves every actor that plays its sequence. Engine code may
// include it.
#pragma once

#include "Core/Object/Object.h"
#include "Core/Foundation/MathTypes.h"

class AActor;
class UMatSubAction;
class UMeshInstance;
class USound;

class UAnimNotify : public UObject {
  DECLARE_CLASS(UAnimNotify, UObject, 0, "Engine")

public:
  INT Revision;  // counts the edits

  virtual ~UAnimNotify() { ConditionalDestroy(); }
  void PostEditChange() override;
  // Fired by the mesh instance when a playing channel passes the notify's time.
  virtual void Notify(UMeshInstance* Instance, AActor* Owner) {}
};

class UAnimNotify_Effect : public UAnimNotify {
  DECLARE_CLASS(UAnimNotify_Effect, UAnimNotify, 0, "Engine")

public:
  static constexpr DWORD bAttach = 0x80000000u;  // the first bit of EffectFlags

  UClass* EffectClass;
  FName Bone;  // None: at the owner
  FVector OffsetLocation;
  FRotator OffsetRotation;
  DWORD EffectFlags;
  FName EffectTag;
  FLOAT EffectDrawScale;
  FVector EffectDrawScale3D;
  INT EffectWord;  // declared by script, not read natively

  virtual ~UAnimNotify_Effect() { ConditionalDestroy(); }
  void Notify(UMeshInstance* Instance, AActor* Owner) override;
};

class UAnimNotify_DestroyEffect : public UAnimNotify {
  DECLARE_CLASS(UAnimNotify_DestroyEffect, UAnimNotify, 0, "Engine")

public:
  static constexpr DWORD bExpireParticles = 0x80000000u;  // the first bit of DestroyFlags

  FName DestroyTag;
  DWORD DestroyFlags;

  virtual ~UAnimNotify_DestroyEffect() { ConditionalDestroy(); }
  void Notify(UMeshInstance* Instance, AActor* Owner) override;
};

class UAnimNotify_Sound : public UAnimNotify {
  DECLARE_CLASS(UAnimNotify_Sound, UAnimNotify, 0, "Engine")

public:
  USound* Sound;
  INT SoundWord;  // declared by script, not read natively
  FLOAT Volume;
  INT Radius;  // 0: the default radius

  virtual ~UAnimNotify_Sound() { ConditionalDestroy(); }
  void Notify(UMeshInstance* Instance, AActor* Owner) override;
};

class UAnimNotify_Script : public UAnimNotify {
  DECLARE_CLASS(UAnimNotify_Script, UAnimNotify, 0, "Engine")

public:
  FName NotifyName;  // the owner's function or state to call

  virtual ~UAnimNotify_Script() { ConditionalDestroy(); }
  void Notify(UMeshInstance* Instance, AActor* Owner) override;
};

class UAnimNotify_Scripted : public UAnimNotify {
  DECLARE_CLASS(UAnimNotify_Scripted, UAnimNotify, 0, "Engine")

public:
  virtual ~UAnimNotify_Scripted() { ConditionalDestroy(); }
  void Notify(UMeshInstance* Instance, AActor* Owner) override;
};

class UAnimNotify_MatSubAction : public UAnimNotify {
  DECLARE_CLASS(UAnimNotify_MatSubAction, UAnimNotify, 0, "Engine")

public:
  UMatSubAction* SubAction;

  virtual ~UAnimNotify_MatSubAction() { ConditionalDestroy(); }
  void Notify(UMeshInstance* Instance, AActor* Owner) override;
};
