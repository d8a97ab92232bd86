// Doubles of the presentation tests: a canvas that records the actors drawn
// on it and a weapon fire mode that records its events.
#pragma once

#include <string>
#include <vector>

#include "Engine/Actors/Inventory.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Render/LineBatcher.h"
#include "Engine/Render/RenderTypes.h"

// One DrawActor call: the actor, the field of view and whether the actor was
// an inventory item marked as drawing its overlay at the time.
struct FDrawnActor {
  AActor* Actor;
  FLOAT FOV;
  UBOOL bDrawingOverlay;
};

// With Calls set, the tile and text calls are recorded instead of drawn, one
// line each: the call's name, the material's name (or the text), its numeric
// arguments and the draw colour and style at the time, e.g.
// "DrawTile Tex 10 20 32 64 0 0 32 64 | 255 255 255 96 3".
class UTestRecordingCanvas : public UCanvas {
  DECLARE_CLASS(UTestRecordingCanvas, UCanvas, CLASS_Transient, "EngineTest")

public:
  std::vector<FDrawnActor>* Drawn;  // set by the test before use
  std::vector<std::string>* Calls;  // set by the test before use

  virtual ~UTestRecordingCanvas() { ConditionalDestroy(); }
  void DrawActor(AActor* Actor, FLOAT FOV) override;
  void DrawTile(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL,
                FLOAT Z, FPlane Color, FPlane Fog) override;
  void DrawTileStretchedClip(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT AWidth, FLOAT AHeight, FLOAT U, FLOAT V,
                             FLOAT UL, FLOAT VL) override;
  void DrawTileJustified(UMaterial* Material, FLOAT Left, FLOAT Top, FLOAT Width, FLOAT Height,
                         BYTE Justification) override;
  void DrawTileTiledClip(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL,
                         FLOAT VL, FLOAT BorderU, FLOAT BorderV, FLOAT ScaleX, FLOAT ScaleY, INT bSkipCenter) override;
  void DrawTileScaleBound(UMaterial* Material, FLOAT Left, FLOAT Top, FLOAT Width, FLOAT Height) override;
  void DrawTextJustified(BYTE Justification, FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT ScaleX, FLOAT ScaleY,
                         const TCHAR* Fmt, ...) override __attribute__((format(printf, 9, 10)));
  void DrawTextBounded(const TCHAR* Text, BYTE AlignX, BYTE AlignY, FLOAT& X, FLOAT& Y, FLOAT& XL, FLOAT& YL,
                       FLOAT ScaleX, FLOAT ScaleY, INT bMeasureOnly) override;

private:
  // Appends "<Call> <Name> <Numbers...> | <colour> <style>".
  void Record(const char* Call, const std::string& Name, std::initializer_list<FLOAT> Numbers);
};

// Records every event raised: "DrawMuzzleFlash <canvas>", other events by name.
class ATestRecordingWeaponFire : public AWeaponFire {
  DECLARE_CLASS(ATestRecordingWeaponFire, AWeaponFire, 0, "EngineTest")

public:
  std::vector<std::string>* Events;  // set by the test before use

  virtual ~ATestRecordingWeaponFire() { ConditionalDestroy(); }
  void ProcessEvent(UFunction* Function, void* Parms, void* Result = nullptr) override;
};
