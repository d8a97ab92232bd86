// Coronas: glow sprites over the lights the viewer can see. The visibility
// walk reports each corona light of a visible zone (AddVisibleLight); the
// coronas pass fades each corona in while its light is visible and
// unoccluded, out otherwise, and draws them over the scene (RenderCoronas).
// One renderer, GCoronaRender; the level resets it when it goes, changes its
// detail or reconciles its actors. Engine code and the renderers may include it.
#pragma once

#include "Core/Foundation/MathTypes.h"

class AActor;
class FLevelSceneNode;
class FRenderInterface;

struct FCoronaInfo {
  AActor* Actor = nullptr;  // null while the slot is free
  INT ActorIndex = 0;       // the light's index in its level when added
  FLOAT Brightness = 0.f;   // 0 to 1
  DOUBLE LastTestTime = 0.0;
  INT Occluded = 0;
};

class FCoronaRender {
public:
  static constexpr INT MaxCoronas = 64;

  FCoronaInfo Coronas[MaxCoronas];
  AActor* VisibleLights[MaxCoronas];
  DOUBLE CurrentTime;
  FLOAT FadeStep;
  INT NextFree;
  INT VisibleCount;

  FCoronaRender() { Reset(); }
  virtual ~FCoronaRender() = default;

  // Everything cleared: no coronas, no visible lights, time 0.
  void Reset();

  // Whether something blocks the line from Light to the view; traced at most
  // once per 0.33 to 0.66 s per tracked corona.
  virtual UBOOL IsOccluded(FLevelSceneNode* SceneNode, AActor* Light);
  // Empties the visible list, pointers and count, at the start of a
  // top-level view: no light of an earlier frame (one that may have gone
  // since) is read again.
  void ClearVisibleLights();
  // Drops every hold on Light (its corona and its visible-list slots): the
  // level calls it when it destroys an actor, so that no pointer to the actor
  // outlives it into a collection. Its corona would go at the next draw
  // anyway (a destroyed light shows none).
  void ForgetLight(AActor* Light);
  // Reports Light visible this frame (once; the 65th distinct light of a
  // frame overwrites the first entry).
  virtual void AddVisibleLight(AActor* Light);
  // Fades Light's corona in, taking a free slot for a new one.
  virtual void AddCoronaLight(FLevelSceneNode* SceneNode, AActor* Light, FLOAT InFadeStep);
  // Fades every corona and draws the lit ones.
  virtual void RenderCoronas(FLevelSceneNode* SceneNode, FRenderInterface* RI);

  // The corona colour of a light's hue and saturation bytes, before brightness.
  static FVector HueColor(BYTE Hue, BYTE Saturation);
  // The world size factor of a corona Distance from the viewer: Distance / 1000
  // within 0.01 to 10, so its screen size stays put between 10 and 10000 units.
  static FLOAT DistanceFactor(FLOAT Distance);
};

extern FCoronaRender GCoronaRender;
