/*
 * A canvas and a weapon fire mode turn calls into records held in vectors the test owns. The
 * canvas has two separate switches: Drawn collects actors, Calls collects tiles and text. While
 * Calls is null the tile and text overrides fall through to UCanvas, whereas DrawActor never
 * draws, with or without Drawn. The recording overrides share Record, which adds the colour and
 * style current at that moment.
 */
#include "Tests/Support/Engine/PresentationTestDoubles.h"

#include <cstdarg>
#include <cstdio>

#include "Core/Object/Class.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Render/Material.h"

IMPLEMENT_CLASS(UTestRecordingCanvas)
IMPLEMENT_CLASS(ATestRecordingWeaponFire)

void UTestRecordingCanvas::DrawActor(AActor* Actor, FLOAT FOV) {
  if (!Drawn)
    return;
  // The class is checked before the cast, since only inventory items have InventoryFlags. A null
  // actor is still recorded, with the overlay mark 0.
  AInventory* Item = Actor && Actor->IsA(AInventory::StaticClass()) ? static_cast<AInventory*>(Actor) : nullptr;
  // The flag is copied now, as 0 or 1, because the item's flags may have changed by the time the
  // test looks.
  Drawn->push_back(FDrawnActor{Actor, FOV, Item && (Item->InventoryFlags & AInventory::bDrawingOverlay) ? 1u : 0u});
}

// Calls must be set: the overrides test it before they come here.
void UTestRecordingCanvas::Record(const char* Call, const std::string& Name, std::initializer_list<FLOAT> Numbers) {
  std::string Line = std::string(Call) + " " + Name;
  char Number[32];
  for (FLOAT N : Numbers) {
    // %g drops trailing zeros and keeps six significant digits, so 32 is logged as 32 and a third
    // as 0.333333. Expected lines must be written the same way.
    snprintf(Number, sizeof(Number), " %g", (double)N);
    Line += Number;
  }
  // The buffer is reused, and this tail fits: four colour channels of at most 255 take 19
  // characters with their separators, which leaves room for a full integer and the terminator.
  snprintf(Number, sizeof(Number), " | %d %d %d %d %d", DrawColor.R, DrawColor.G, DrawColor.B, DrawColor.A,
           DrawStyle);
  Calls->push_back(Line + Number);
}

namespace {
std::string RecordedName(UObject* Object) { return Object ? Object->GetName() : "None"; }
}  // namespace

void UTestRecordingCanvas::DrawTile(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V,
                                    FLOAT UL, FLOAT VL, FLOAT Z, FPlane Color, FPlane Fog) {
  if (!Calls)
    return UCanvas::DrawTile(Material, X, Y, XL, YL, U, V, UL, VL, Z, Color, Fog);
  // Z, Color and Fog are not recorded, so calls that differ only in those give equal lines.
  Record("DrawTile", RecordedName(Material), {X, Y, XL, YL, U, V, UL, VL});
}

void UTestRecordingCanvas::DrawTileStretchedClip(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT AWidth, FLOAT AHeight,
                                                 FLOAT U, FLOAT V, FLOAT UL, FLOAT VL) {
  if (!Calls)
    return UCanvas::DrawTileStretchedClip(Material, X, Y, AWidth, AHeight, U, V, UL, VL);
  Record("DrawTileStretchedClip", RecordedName(Material), {X, Y, AWidth, AHeight, U, V, UL, VL});
}

void UTestRecordingCanvas::DrawTileJustified(UMaterial* Material, FLOAT Left, FLOAT Top, FLOAT Width, FLOAT Height,
                                             BYTE Justification) {
  if (!Calls)
    return UCanvas::DrawTileJustified(Material, Left, Top, Width, Height, Justification);
  // The cast is required: a braced list of FLOAT does not accept a BYTE variable without one.
  Record("DrawTileJustified", RecordedName(Material), {Left, Top, Width, Height, (FLOAT)Justification});
}

void UTestRecordingCanvas::DrawTileTiledClip(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT U,
                                             FLOAT V, FLOAT UL, FLOAT VL, FLOAT BorderU, FLOAT BorderV, FLOAT ScaleX,
                                             FLOAT ScaleY, INT bSkipCenter) {
  if (!Calls)
    return UCanvas::DrawTileTiledClip(Material, X, Y, XL, YL, U, V, UL, VL, BorderU, BorderV, ScaleX, ScaleY,
                                      bSkipCenter);
  Record("DrawTileTiledClip", RecordedName(Material),
         {X, Y, XL, YL, U, V, UL, VL, BorderU, BorderV, ScaleX, ScaleY, (FLOAT)bSkipCenter});
}

void UTestRecordingCanvas::DrawTileScaleBound(UMaterial* Material, FLOAT Left, FLOAT Top, FLOAT Width,
                                              FLOAT Height) {
  if (!Calls)
    return UCanvas::DrawTileScaleBound(Material, Left, Top, Width, Height);
  Record("DrawTileScaleBound", RecordedName(Material), {Left, Top, Width, Height});
}

void UTestRecordingCanvas::DrawTextJustified(BYTE Justification, FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2,
                                             FLOAT ScaleX, FLOAT ScaleY, const TCHAR* Fmt, ...) {
  va_list Args;
  va_start(Args, Fmt);
  // Formatted once ahead of the branch, because both the recording and the drawing path need the
  // finished text, and a variable argument list cannot be handed on to another variadic function.
  const FString Text = FString::PrintfV(Fmt, Args);
  va_end(Args);
  // Passed on through "%s" so that a percent sign in the finished text, as in "50%", is not taken
  // for a new format directive.
  if (!Calls)
    return UCanvas::DrawTextJustified(Justification, X1, Y1, X2, Y2, ScaleX, ScaleY, "%s", *Text);
  Record("DrawTextJustified", std::string(*Text) + " " + RecordedName(Font),
         {(FLOAT)Justification, X1, Y1, X2, Y2, ScaleX, ScaleY});
}

void UTestRecordingCanvas::DrawTextBounded(const TCHAR* Text, BYTE AlignX, BYTE AlignY, FLOAT& X, FLOAT& Y, FLOAT& XL,
                                           FLOAT& YL, FLOAT ScaleX, FLOAT ScaleY, INT bMeasureOnly) {
  if (!Calls)
    return UCanvas::DrawTextBounded(Text, AlignX, AlignY, X, Y, XL, YL, ScaleX, ScaleY, bMeasureOnly);
  // X, Y, XL and YL are references, but recording measures nothing and leaves them as the caller
  // set them. bMeasureOnly is not in the line, so a measuring call looks like a drawing one.
  Record("DrawTextBounded", std::string(Text) + " " + RecordedName(Font),
         {(FLOAT)AlignX, (FLOAT)AlignY, X, Y, XL, YL, ScaleX, ScaleY});
}

void ATestRecordingWeaponFire::ProcessEvent(UFunction* Function, void* Parms, void* Result) {
  if (!Events)
    return;
  std::string Line = Function->GetName();
  // Parms is read for this event alone, whose block must begin with the canvas pointer. Other
  // events may come with no parameters.
  if (Function->GetFName() == FName("DrawMuzzleFlash")) {
    UObject* Canvas = *(UObject**)Parms;
    Line += std::string(" ") + (Canvas ? Canvas->GetName() : "None");
  }
  Events->push_back(Line);
}
