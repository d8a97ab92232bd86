// The 2D drawing surface of a viewport, as far as the engine's actors draw on
// it: the first-person weapon draws itself over the scene through DrawActor.
// Tiles, text and the canvas natives come with the canvas. Engine code may
// include it.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Object.h"

class AActor;
class UMaterial;

class UCanvas : public UObject {
  DECLARE_CLASS(UCanvas, UObject, CLASS_Transient, "Engine")

public:
  FColor DrawColor;  // colour of what is drawn next
  FLOAT PenX;        // where the next tile is drawn
  FLOAT PenY;

  virtual ~UCanvas() { ConditionalDestroy(); }
  // Draws one actor over the scene with the given field of view (degrees).
  // Nothing is drawn until the canvas lands.
  virtual void DrawActor(AActor* Actor, FLOAT FOV) {}
  // The calls the pawns' HUD markers make. Stand-ins until the canvas lands:
  // they draw nothing, measure nothing and project every point to (0, 0).
  // A tile XL x YL at the pen from the texture rectangle U, V, UL, VL.
  virtual void NativeDrawTile(UMaterial* Material, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL) {}
  // The size of Text at a scale.
  virtual void NativeStrLen(FString& Text, FLOAT& XL, FLOAT& YL, FLOAT ScaleX, FLOAT ScaleY) { XL = YL = 0.f; }
  // Text aligned by the two codes in the box X, Y, XL, YL.
  virtual void DrawTextBounded(const TCHAR* Text, BYTE AlignX, BYTE AlignY, FLOAT& X, FLOAT& Y, FLOAT& XL, FLOAT& YL,
                               FLOAT ScaleX, FLOAT ScaleY, INT Flags) {}
  // The screen position (X, Y) of a world point.
  virtual FVector ScreenProject(const FVector& Location) { return FVector(0.f, 0.f, 0.f); }
};
