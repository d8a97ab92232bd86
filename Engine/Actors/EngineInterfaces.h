// The classes through which the engine holds and calls the game's objects
// (speech manager, pawn list, impact manager, see-and-suppress cache, queued
// messages) and the two extension actors the renderer recognises by class.
// Engine and game code may include it.
#pragma once

#include "Engine/Actors/EngineActors.h"

class FBaseTexture;
class FDynamicLight;
class FLevelSceneNode;
class FRenderInterface;
class FSpriteVertexStream;
class UProxyBitmapMaterial;
template <class T>
class TList;

ENGINE_PLAIN_CLASS(AIAISpeechManager, AActor, 0x8)
ENGINE_PLAIN_CLASS(AIZulPawnList, AActor, 0)
ENGINE_PLAIN_CLASS(AIMG42Factory, AActor, 0)
// A light drawn as a layered screen glow (the light bloom renderer).
class AZulLightBloom : public ALight {
  DECLARE_CLASS(AZulLightBloom, ALight, 0, "Engine")

public:
  UMaterial* BloomTexture;  // the glow's shape
  INT NumLayers;            // glow layers asked for

  virtual ~AZulLightBloom() { ConditionalDestroy(); }
};
// A water surface: a static mesh whose shader materials read one texture
// made on the graphics processor each frame from the actor's material
// (Engine/World/FluidSurface.cpp). One texture serves every surface.
class AZulFluidSurface : public AActor {
  DECLARE_CLASS(AZulFluidSurface, AActor, 0, "Engine")

public:
  // The texture's cache key, its image (owned by the device's cached texture,
  // so valid only while the device holds it), the bitmap material presenting
  // it (kept by the temporary-objects root) and the copy quad.
  static FBaseTexture* WaterTarget;
  static BYTE* ImgData;
  static UProxyBitmapMaterial* WaterTexture;
  static FSpriteVertexStream* Screen;

  virtual ~AZulFluidSurface() { ConditionalDestroy(); }
  // The actor's own, then distance fading off.
  void PostLoad() override;
  // Draws ActorMaterial as a 256 x 256 quad 10 pixels into the viewport and
  // copies that square (red and green) into the shared texture, made on first
  // use; the depth buffer is cleared after. Nothing without ActorMaterial.
  void GenerateProceduralTex(FRenderInterface* RI);
  // Draws the static mesh with the shared texture in the first slot of each
  // shader skin; nothing until the device holds the texture.
  void Render(FDynamicActor* Record, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights, FRenderInterface* RI);
};

struct UIImpactManager_eventHandleBulletImpact_Parms {
  AActor* HitActor;
  AActor* Instigator;
  UMaterial* HitMaterial;
  DWORD bFlag;  // a script bool: 0x80000000 for true
  BYTE Kind;
  FVector HitLocation;
  FRotator HitRotation;
};

class UIImpactManager : public UObject {
  DECLARE_CLASS(UIImpactManager, UObject, 0x8, "Engine")

public:
  virtual ~UIImpactManager() { ConditionalDestroy(); }
  // Any non-zero bFlag is true.
  void eventHandleBulletImpact(AActor* HitActor, AActor* Instigator, UMaterial* HitMaterial, DWORD bFlag, BYTE Kind,
                               FVector HitLocation, FRotator HitRotation);
};

class UISeeAndSuppressCache : public UObject {
  DECLARE_CLASS(UISeeAndSuppressCache, UObject, 0x8, "Engine")

public:
  virtual ~UISeeAndSuppressCache() { ConditionalDestroy(); }
  // The first operation after UObject's; the game's cache replaces it.
  virtual void NativeInitialize() {}
};

struct UzulMessage_eventActorWasDeleted_Parms {
  AActor* Actor;
  INT ReturnValue;
};

class UzulMessage : public UObject {
  DECLARE_CLASS(UzulMessage, UObject, 0, "Engine")

public:
  // The actors the message refers to (script declares more fields).
  AActor* MessageActor1;
  AActor* MessageActor2;
  AActor* MessageActor3;
  TArrayNoInit<AActor*> MessageActors;

  virtual ~UzulMessage() { ConditionalDestroy(); }
  // The script's answer; 0 when it sets none or lacks the event.
  INT eventActorWasDeleted(AActor* Actor);
};
