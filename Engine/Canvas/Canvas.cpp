// The canvas: registration, set-up per frame, and tiles.
#include "Engine/Canvas/Canvas.h"

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/GlobalTempObjects.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/Render/Texture.h"

// Sets the canvas up for each frame and turns tile requests into calls on its batcher. Init runs
// once to attach the viewport and fonts, and Update must run before drawing, since it makes the
// batcher and the final blend that PrepareTile needs. The tile helpers work out a position and a
// texel rectangle, then go through DrawTile or DrawTileRotated to PrepareTile, which decides
// whether the batch can go on and which material is drawn. Pen, origin, style and colour are
// shared state that the pen variants read and partly advance.
IMPLEMENT_CLASS(UCanvas)

BEGIN_SCRIPT_LAYOUT(UCanvas)
  SCRIPT_PROPERTY(Font, 0)
  SCRIPT_PROPERTY(SpacingX, 0)
  SCRIPT_PROPERTY(SpacingY, 0)
  SCRIPT_PROPERTY(OriginX, 0)
  SCRIPT_PROPERTY(OriginY, 0)
  SCRIPT_PROPERTY(ClipWidth, 0)
  SCRIPT_PROPERTY(ClipHeight, 0)
  SCRIPT_PROPERTY(PenX, 0)
  SCRIPT_PROPERTY(PenY, 0)
  SCRIPT_PROPERTY(Depth, 0)
  SCRIPT_PROPERTY(DrawStyle, 0)
  SCRIPT_PROPERTY(PenLineHeight, 0)
  SCRIPT_PROPERTY(DrawColor, 0)
  SCRIPT_BOOL(CanvasFlags, bCentered, UCanvas::bCentered, 0)
  SCRIPT_PROPERTY(CanvasWidth, 0)
  SCRIPT_PROPERTY(CanvasHeight, 0)
  SCRIPT_PROPERTY(SafeAreaX, 0)
  SCRIPT_PROPERTY(SafeAreaY, 0)
  SCRIPT_PROPERTY(SafeAreaWidth, 0)
  SCRIPT_PROPERTY(SafeAreaHeight, 0)
  SCRIPT_PROPERTY(PresetFont1, 0)
  SCRIPT_PROPERTY(PresetFont2, 0)
  SCRIPT_PROPERTY(PresetFont3, 0)
  SCRIPT_PROPERTY(PresetFontName1, 0)
  SCRIPT_PROPERTY(PresetFontName2, 0)
  SCRIPT_PROPERTY(PresetFontName3, 0)
  SCRIPT_PROPERTY(Viewport, 0)
  SCRIPT_PROPERTY(LastStyle, CPF_Transient)
  SCRIPT_PROPERTY(LastMaterial, CPF_Transient)
  SCRIPT_PROPERTY(FinalBlend, CPF_Transient)
  SCRIPT_NATIVE(CanvasUtil)
END_SCRIPT_LAYOUT(UCanvas)

SCRIPT_EVENT_NO_PARMS(UCanvas, Reset, 0)

namespace {

// The shared final blend; the temporary-objects root clears it at each
// collection and the next Update makes it again.
UFinalBlend* GCanvasFinalBlend = nullptr;

}  // namespace

// The batch is emptied before the delete so that no pending primitives are left for the batcher to
// draw. A canvas that never had a full Update has no batcher and skips this.
void UCanvas::Destroy() {
  if (CanvasUtil) {
    CanvasUtil->Vertices.Empty();
    CanvasUtil->NumPrimitives = 0;
    delete CanvasUtil;
    CanvasUtil = nullptr;
  }
  UObject::Destroy();
}

void UCanvas::Init(UViewport* InViewport) {
  Viewport = InViewport;
  // The two arrays run in parallel: entry i of Names gives the path whose font goes into entry i
  // of Fonts.
  const FStringNoInit* Names[3] = {&PresetFontName1, &PresetFontName2, &PresetFontName3};
  UFont** Fonts[3] = {&PresetFont1, &PresetFont2, &PresetFont3};
  FString Missing;
  for (INT i = 0; i < 3; i++) {
    *Fonts[i] = Cast<UFont>(StaticLoadObject(UFont::StaticClass(), nullptr, **Names[i], nullptr, 2, nullptr));
    // FindObject only finds a font that is already in memory; nothing is loaded here.
    if (!*Fonts[i])
      *Fonts[i] = FindObject<UFont>(ANY_PACKAGE, "DefaultFont");
    // The names are gathered so that one warning covers them all; two missing fonts give a list
    // like "A", "B".
    if (!*Fonts[i])
      Missing += FString::Printf("%s\"%s\"", Missing.Len() ? ", " : "", **Names[i]);
  }
  // A disc without "DefaultFont" leaves those fonts empty (their text is not
  // drawn) instead of stopping the program.
  if (Missing.Len())
    GWarn->Logf(NAME_Warning, "Canvas: no DefaultFont in place of the fonts %s", *Missing);
}

void UCanvas::Update() {
  // The script's Reset runs first, so the sizes and batch state set below win over whatever it
  // assigns.
  if (UFunction* Reset = FindFunction(FName("Reset")))
    ProcessEvent(Reset, nullptr);
  // Without a viewport the sizes, batcher and final blend keep their earlier values.
  if (!Viewport)
    return;
  const FLOAT A = GPixelAspectRatio;
  // ClipWidth keeps the fraction while CanvasWidth drops it: a 641 pixel viewport at a ratio of
  // 1.5 gives 961.5 and 961.
  ClipWidth = FLOAT(Viewport->SizeX) * A;
  CanvasWidth = appSaturatedTrunc(ClipWidth);
  ClipHeight = FLOAT(Viewport->SizeY);
  CanvasHeight = appSaturatedTrunc(ClipHeight);
  // Only horizontal values are scaled by the ratio; heights and Y positions are the viewport's
  // own.
  SafeAreaWidth = appSaturatedTrunc(FLOAT(Viewport->SafeAreaWidth) * A);
  SafeAreaHeight = Viewport->SafeAreaHeight;
  // The shift is taken off in viewport pixels and the result then scaled: 40 less 8 at a ratio of
  // 1.5 gives 48.
  SafeAreaX = appSaturatedTrunc(A * FLOAT(Viewport->SafeAreaX - Viewport->SafeAreaShiftX));
  SafeAreaY = Viewport->SafeAreaY - Viewport->SafeAreaShiftY;
  if (!CanvasUtil)
    CanvasUtil = new FCanvasUtil(&Viewport->RenderTarget, Viewport->RenderInterface);
  // x' = 2x / CanvasWidth - 1, y' = 1 - 2y / CanvasHeight: the whole canvas
  // onto the whole screen, no half-pixel shift.
  CanvasUtil->SetCanvasToScreen(FMatrix(FPlane(2.f / FLOAT(CanvasWidth), 0.f, 0.f, 0.f),
                                        FPlane(0.f, -2.f / FLOAT(CanvasHeight), 0.f, 0.f), FPlane(0.f, 0.f, 1.f, 0.f),
                                        FPlane(-1.f, 1.f, 0.f, 1.f)));
  // The batcher outlives the frame, so it is given the viewport's current render interface each
  // time, not just when it is made.
  CanvasUtil->SetRenderInterface(Viewport->RenderInterface);
  // PrepareTile refuses a null material, so clearing LastMaterial makes the frame's first accepted
  // tile count as a change and start a new batch.
  LastStyle = 0;
  LastMaterial = nullptr;
  if (!GCanvasFinalBlend) {
    GCanvasFinalBlend = ConstructObject<UFinalBlend>(UFinalBlend::StaticClass(), ANY_PACKAGE);
    // The root is given the address of the global, not the object, so that it can null the pointer
    // itself.
    if (GGlobalTempObjects)
      GGlobalTempObjects->AddGlobalObject((UObject**)&GCanvasFinalBlend);
    else if (GCanvasFinalBlend)
      GCanvasFinalBlend->AddToRoot();  // no root clears the global: a collection must not free it
  }
  // Copied again each frame because the global may have been cleared and rebuilt since the last
  // one.
  FinalBlend = GCanvasFinalBlend;
}

// Null tells the caller to draw nothing. A bitmap comes back as the shared final blend, any other
// material as itself, so for those the draw style only decides where batches break.
UMaterial* UCanvas::PrepareTile(UMaterial* Material) {
  UZulShaderMaterial* Basic = FBuiltInShaders::GetScreenEffect_BasicMaterial();
  if (!CanvasUtil || !Material || !FinalBlend)
    return nullptr;
  // The flush must come before the shared blend and screen material are altered below: queued
  // tiles refer to those same objects and would otherwise be drawn with the new tile's settings.
  // Colour is not compared, as it is passed with each tile.
  if (DrawStyle != LastStyle || Material != LastMaterial) {
    CanvasUtil->Flush(0);
    LastMaterial = Material;
    LastStyle = DrawStyle;
  }
  UBitmapMaterial* Bitmap = Cast<UBitmapMaterial>(Material);
  if (!Bitmap)
    return Material;
  // Without the built-in screen material the bitmap is blended directly.
  if (Basic)
    Basic->SetTextureAll(Material);
  FinalBlend->Material = Basic ? (UMaterial*)Basic : Material;
  // Alpha test is left out of this mask because Set decides it per style.
  FinalBlend->FinalBlendFlags &= ~(UFinalBlend::bTwoSided | UFinalBlend::bZWrite | UFinalBlend::bZTest);
  // A negative AlphaTest or AlphaRef means keep the present value; STY_Translucent, for example,
  // turns the test off and leaves the reference alone.
  auto Set = [&](BYTE Blending, INT AlphaTest, INT AlphaRef) {
    FinalBlend->FrameBufferBlending = Blending;
    if (AlphaTest >= 0)
      FinalBlend->FinalBlendFlags = AlphaTest ? FinalBlend->FinalBlendFlags | UFinalBlend::bAlphaTest
                                              : FinalBlend->FinalBlendFlags & ~UFinalBlend::bAlphaTest;
    if (AlphaRef >= 0)
      FinalBlend->AlphaRef = BYTE(AlphaRef);
  };
  switch (DrawStyle) {
    // STY_None is treated like STY_Normal here. Skipping the draw for it is up to the callers, so
    // a direct DrawTile still draws under STY_None.
    case STY_None:
    case STY_Normal:
      // The texture's own flags choose the state: with both flags set it gets blending 2 and the
      // alpha test at 127. A bitmap that is not a UTexture leaves the blend as it was.
      if (UTexture* Texture = Cast<UTexture>(Material))
        Set((Texture->TextureFlags & UTexture::bAlphaTexture) ? 2 : 0, (Texture->TextureFlags & UTexture::bMasked) != 0,
            127);
      break;
    case STY_Masked: Set(0, 1, 127); break;
    case STY_Translucent: Set(4, 0, -1); break;
    case STY_Modulated: Set(1, 0, -1); break;
    case STY_Alpha: Set(2, 1, 0); break;
    case STY_Additive: Set(6, 1, 0); break;
    case STY_Subtractive: Set(5, 0, -1); break;
    default: break;  // 8, 9: what the tile before left
  }
  return FinalBlend;
}

// Sizes become far corners for the batcher: X 10 with XL 32 spans 10 to 42, and U and V work the
// same way. The depth handed on is 0.
void UCanvas::DrawTile(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL,
                       FLOAT VL, FLOAT Z, FPlane Color, FPlane Fog) {
  if (UMaterial* Drawn = PrepareTile(Material))
    CanvasUtil->DrawTile(X, Y, X + XL, Y + YL, U, V, U + UL, V + VL, 0.f, Drawn, FColor(Color));
}

void UCanvas::DrawTileRotated(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL,
                              FLOAT VL, FLOAT Z, FPlane Color, FPlane Fog, FLOAT PivotX, FLOAT PivotY,
                              const FRotator& Rotation) {
  UMaterial* Drawn = PrepareTile(Material);
  if (!Drawn)
    return;
  FMatrix M = FRotationMatrix(Rotation);
  // The product applies from left to right: the pivot moves to (0, 0), the turn happens there, and
  // the pivot moves back. A point on the pivot therefore stays where it is.
  if (PivotX != 0.f || PivotY != 0.f)
    M = FTranslationMatrix(FVector(-PivotX, -PivotY, 0.f)) * M * FTranslationMatrix(FVector(PivotX, PivotY, 0.f));
  CanvasUtil->DrawTileTransformed(X, Y, X + XL, Y + YL, U, V, U + UL, V + VL, 0.f, Drawn, FColor(Color), M);
}

// The pen advances even under STY_None, so layout does not depend on the style: PenX 10, XL 32 and
// SpacingX 2 give 44. A null material leaves the pen alone.
void UCanvas::NativeDrawTile(UMaterial* Material, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL) {
  if (!Material)
    return;
  if (DrawStyle != STY_None)
    DrawTile(Material, OriginX + PenX, OriginY + PenY, XL, YL, U, V, UL, VL, Depth, DrawColor.Plane(),
             FPlane(0, 0, 0, 0));
  PenX += XL + SpacingX;
  PenLineHeight = Max(PenLineHeight, YL);
}

// The pivot is passed on unchanged, without adding the origin or the pen.
void UCanvas::NativeDrawTileRotated(UMaterial* Material, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL,
                                    FLOAT PivotX, FLOAT PivotY, const FRotator& Rotation) {
  if (Material && DrawStyle != STY_None)
    DrawTileRotated(Material, OriginX + PenX, OriginY + PenY, XL, YL, U, V, UL, VL, Depth, DrawColor.Plane(),
                    FPlane(0, 0, 0, 0), PivotX, PivotY, Rotation);
}

void UCanvas::DrawIcon(UMaterial* Material, FLOAT ScreenX, FLOAT ScreenY, FLOAT XSize, FLOAT YSize, FLOAT Z,
                       FPlane Color, FPlane Fog) {
  if (Material)
    DrawTile(Material, ScreenX, ScreenY, XSize, YSize, 0.f, 0.f, FLOAT(Material->MaterialUSize()),
             FLOAT(Material->MaterialVSize()), Z, Color, Fog);
}

// Texels are counted from (OrgX, OrgY) instead of the tile's corner, so neighbouring tiles
// continue one pattern. With Scale 1, OrgX 0 and a 64 texel width, a tile from 0 to 100 ends at
// texel 164, where a tile at X 100 begins.
void UCanvas::DrawPattern(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT Scale, FLOAT OrgX,
                          FLOAT OrgY, FLOAT Z, FPlane Color, FPlane Fog) {
  if (Material)
    DrawTile(Material, X, Y, XL, YL, (X - OrgX) * Scale + FLOAT(Material->MaterialUSize()),
             (Y - OrgY) * Scale + FLOAT(Material->MaterialVSize()), XL * Scale, YL * Scale, Z, Color, Fog);
}

void UCanvas::DrawTileStretched(UMaterial* Material, FLOAT Left, FLOAT Top, FLOAT Width, FLOAT Height) {
  if (!Material)
    return;
  PenX = Left;
  PenY = Top;
  DrawTileStretchedClip(Material, Left, Top, Width, Height, 0.f, 0.f, FLOAT(Material->MaterialUSize()),
                        FLOAT(Material->MaterialVSize()));
}

// The scales multiply the material's size: 64 x 32 at 2 and 0.5 covers 128 x 16 pixels.
void UCanvas::DrawTileScaled(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XScale, FLOAT YScale) {
  if (!Material || DrawStyle == STY_None)
    return;
  const FLOAT USize = FLOAT(Material->MaterialUSize()), VSize = FLOAT(Material->MaterialVSize());
  DrawTile(Material, X, Y, USize * XScale, VSize * YScale, 0.f, 0.f, USize, VSize, 0.f, DrawColor.Plane(),
           FPlane(0, 0, 0, 0));
}

// The texel rectangle has the box's size, so one texel covers one pixel, and a 100 pixel box on a
// 64 texel material asks for texels 0 to 100. PrepareTile turns a null material away.
void UCanvas::DrawTileBound(UMaterial* Material, FLOAT Left, FLOAT Top, FLOAT Width, FLOAT Height) {
  if (DrawStyle == STY_None)
    return;
  DrawTile(Material, Left, Top, Width, Height, 0.f, 0.f, Width, Height, 0.f, DrawColor.Plane(), FPlane(0, 0, 0, 0));
}

// The whole material is stretched to the box, without keeping its aspect.
void UCanvas::DrawTileScaleBound(UMaterial* Material, FLOAT Left, FLOAT Top, FLOAT Width, FLOAT Height) {
  if (!Material || DrawStyle == STY_None)
    return;
  DrawTile(Material, Left, Top, Width, Height, 0.f, 0.f, FLOAT(Material->MaterialUSize()),
           FLOAT(Material->MaterialVSize()), 0.f, DrawColor.Plane(), FPlane(0, 0, 0, 0));
}

void UCanvas::DrawTileJustified(UMaterial* Material, FLOAT Left, FLOAT Top, FLOAT Width, FLOAT Height,
                                BYTE Justification) {
  if (!Material || DrawStyle == STY_None)
    return;
  const FLOAT USize = FLOAT(Material->MaterialUSize()), VSize = FLOAT(Material->MaterialVSize());
  // Both sizes are divisors below, directly or through R.
  if (USize <= 0.f || VSize <= 0.f)
    return;
  const FLOAT R = VSize / USize, B = Height / Width;
  FLOAT X = Left, Y = Top, W = Width, H = Height;
  const FLOAT Share = Justification == 1 ? 0.5f : Justification == 2 ? 1.f : 0.f;
  // The material is taller in shape than the box, so the height fills and the width shrinks. 64 x
  // 128 in a 200 x 100 box has R 2 and B 0.5, giving W 50; centring adds half of the free 150 to
  // X.
  if (R > B) {
    W = Width * B / R;
    X += (Width - W) * Share;
  } else if (R < B) {
    // The wider case: 128 x 64 in a 100 x 100 box gives H 50, and centring moves Y down by 25.
    // Equal aspects take neither branch and fill the box.
    H = Height * R / B;
    Y += (Height - H) * Share;
  }
  DrawTile(Material, X, Y, W, H, 0.f, 0.f, USize, VSize, 0.f, DrawColor.Plane(), FPlane(0, 0, 0, 0));
}

// XL and YL are sizes, not far edges, and the pen returns to the new origin. The next Update puts
// the clip size back to the whole viewport.
void UCanvas::SetClip(INT X, INT Y, INT XL, INT YL) {
  OriginX = FLOAT(X);
  OriginY = FLOAT(Y);
  ClipWidth = FLOAT(XL);
  ClipHeight = FLOAT(YL);
  PenX = 0.f;
  PenY = 0.f;
}
