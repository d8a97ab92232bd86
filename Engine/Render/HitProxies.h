// Hit proxies for editor picking: what the pixels drawn while a viewport
// collects hits belong to. Each is a plain record pushed by value onto the
// viewport's hit stack (UViewport::PushHit) around the drawing it names, and
// answers its own kind by name. Engine code may include it.
#pragma once

#include "Core/Foundation/CoreTypes.h"
#include "Core/Foundation/MathTypes.h"

class AActor;
class ABrush;

struct HHitProxy {
  virtual ~HHitProxy() = default;
  // The proxy's class name.
  virtual const char* GetName() const { return "HHitProxy"; }
  // True, whatever the letter case, for the proxy's own name and "HHitProxy".
  virtual UBOOL IsA(const char* Name) const;
};

// A surface of the level's BSP model.
struct HBspSurf : public HHitProxy {
  INT iSurf;
  explicit HBspSurf(INT InSurf) : iSurf(InSurf) {}
  const char* GetName() const override { return "HBspSurf"; }
  UBOOL IsA(const char* Name) const override;
};

// An actor.
struct HActor : public HHitProxy {
  AActor* Actor;
  explicit HActor(AActor* InActor) : Actor(InActor) {}
  AActor* GetActor() const { return Actor; }
  const char* GetName() const override { return "HActor"; }
  UBOOL IsA(const char* Name) const override;
};

// A vertex handle of a brush.
struct HBrushVertex : public HHitProxy {
  ABrush* Brush;
  FVector Location;
  HBrushVertex(ABrush* InBrush, const FVector& InLocation) : Brush(InBrush), Location(InLocation) {}
  const char* GetName() const override { return "HBrushVertex"; }
  UBOOL IsA(const char* Name) const override;
};
