// The canvas: the 2D drawing surface of a viewport. The HUD, the GUI and the
// interactions draw tiles and text through it every frame; it keeps a pen, an
// origin and clip rectangle, a draw colour and a render style, and turns every
// tile into primitives of its batcher (CanvasUtil.h). Plain textures are drawn
// through one shared final blend set up per render style. Coordinates are
// canvas pixels, (0, 0) at the top left; on a widescreen console the canvas is
// GPixelAspectRatio times wider than the viewport. Main thread only. Engine
// code may include it.
#pragma once

#include <cstdarg>

#include "Core/Foundation/MathTypes.h"
#include "Core/Object/Object.h"

class AActor;
class FCanvasUtil;
class UFinalBlend;
class UFont;
class UMaterial;
class UViewport;

// Render styles as the canvas uses them (0 draws nothing at the pen).
enum ERenderStyle : BYTE {
  STY_None = 0,
  STY_Normal = 1,
  STY_Masked = 2,
  STY_Translucent = 3,
  STY_Modulated = 4,
  STY_Alpha = 5,
  STY_Additive = 6,
  STY_Subtractive = 7,
  STY_Particle = 8,
  STY_AlphaZ = 9,
};

class UCanvas : public UObject {
  DECLARE_CLASS(UCanvas, UObject, CLASS_Transient, "Engine")

public:
  static constexpr DWORD bCentered = 0x80000000u;  // centre wrapped text

  UFont* Font;
  FLOAT SpacingX;        // added after each tile drawn at the pen and each character
  FLOAT SpacingY;        // added to each character height in wrapped text
  FLOAT OriginX;
  FLOAT OriginY;
  FLOAT ClipWidth;       // from the origin
  FLOAT ClipHeight;
  FLOAT PenX;            // relative to the origin
  FLOAT PenY;
  FLOAT Depth;
  BYTE DrawStyle;        // ERenderStyle
  FLOAT PenLineHeight;   // tallest item on the current pen line
  FColor DrawColor;
  DWORD CanvasFlags;     // bCentered
  INT CanvasWidth;
  INT CanvasHeight;
  INT SafeAreaX;         // the title-safe area, canvas pixels
  INT SafeAreaY;
  INT SafeAreaWidth;
  INT SafeAreaHeight;
  UFont* PresetFont1;
  UFont* PresetFont2;
  UFont* PresetFont3;
  FStringNoInit PresetFontName1;  // object paths of the preset fonts (class defaults)
  FStringNoInit PresetFontName2;
  FStringNoInit PresetFontName3;
  UViewport* Viewport;
  BYTE LastStyle;        // style and material of the last tile: a change flushes the batcher
  UMaterial* LastMaterial;
  UFinalBlend* FinalBlend;  // the shared final blend bitmap materials are drawn through
  INT CanvasReserved;
  FCanvasUtil* CanvasUtil;  // made by the first Update, kept for the canvas's life

  UCanvas() = default;
  virtual ~UCanvas() { ConditionalDestroy(); }
  // Frees the batcher, dropping what it holds undrawn (the frame's render
  // interface may be gone by now).
  void Destroy() override;

  // Stores the viewport and loads the preset fonts (each falls back to the
  // loaded font "DefaultFont"; without one it stays empty, with a warning).
  virtual void Init(UViewport* InViewport);
  // Per-frame set-up before the canvas is handed out: the script's "Reset",
  // the sizes and safe area from the viewport, the batcher pointed at the
  // viewport's render interface, the shared final blend.
  virtual void Update();
  // Tiles at the pen, moving it (NativeDrawTile) or not (rotated).
  virtual void NativeDrawTile(UMaterial* Material, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL);
  // One tile at absolute canvas coordinates, U to UL in texels; Z and Fog are
  // not used. A change of style or material flushes the batcher first.
  virtual void DrawTile(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL,
                        FLOAT VL, FLOAT Z, FPlane Color, FPlane Fog);
  void NativeDrawTileRotated(UMaterial* Material, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL,
                             FLOAT PivotX, FLOAT PivotY, const FRotator& Rotation);
  // The tile turned by Rotation about (PivotX, PivotY) in canvas pixels
  // (about the canvas's (0, 0) when both are 0).
  virtual void DrawTileRotated(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL,
                               FLOAT VL, FLOAT Z, FPlane Color, FPlane Fog, FLOAT PivotX, FLOAT PivotY,
                               const FRotator& Rotation);
  virtual void DrawIcon(UMaterial* Material, FLOAT ScreenX, FLOAT ScreenY, FLOAT XSize, FLOAT YSize, FLOAT Z,
                        FPlane Color, FPlane Fog);
  virtual void DrawPattern(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT Scale, FLOAT OrgX,
                           FLOAT OrgY, FLOAT Z, FPlane Color, FPlane Fog);

  // Text (CanvasText.cpp). Formatting produces the whole text.
  virtual void WrappedStrLenf(UFont* InFont, INT& XL, INT& YL, const TCHAR* Fmt, ...)
      __attribute__((format(printf, 5, 6)));
  virtual void WrappedPrintf(UFont* InFont, UBOOL bCenter, const TCHAR* Fmt, ...)
      __attribute__((format(printf, 4, 5)));
  virtual void WrappedStrLenf(UFont* InFont, FLOAT ScaleX, FLOAT ScaleY, INT& XL, INT& YL, const TCHAR* Fmt, ...)
      __attribute__((format(printf, 7, 8)));
  virtual void WrappedPrintf(UFont* InFont, FLOAT ScaleX, FLOAT ScaleY, UBOOL bCenter, const TCHAR* Fmt, ...)
      __attribute__((format(printf, 6, 7)));
  // Appends Text wrapped to Width to Lines; colour codes (escape and three
  // bytes) take no width and carry over to the start of every following line.
  virtual void WrapStringToArray(const TCHAR* Text, TArray<FString>* Lines, FLOAT Width, UFont* InFont = nullptr,
                                 TCHAR EndOfLine = '\n');
  // One line, measured (null font: the canvas font) or drawn at the pen, clipped.
  virtual void ClippedStrLen(UFont* InFont, FLOAT ScaleX, FLOAT ScaleY, INT& XL, INT& YL, const TCHAR* Text);
  virtual void ClippedPrint(UFont* InFont, FLOAT ScaleX, FLOAT ScaleY, UBOOL bCenter, const TCHAR* Text);

  virtual void DrawTileStretched(UMaterial* Material, FLOAT Left, FLOAT Top, FLOAT Width, FLOAT Height);
  virtual void DrawTileScaled(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XScale, FLOAT YScale);
  virtual void DrawTileBound(UMaterial* Material, FLOAT Left, FLOAT Top, FLOAT Width, FLOAT Height);
  // The whole material fitted into the box keeping its aspect; Justification
  // 1 centres the free space, 2 puts it first.
  virtual void DrawTileJustified(UMaterial* Material, FLOAT Left, FLOAT Top, FLOAT Width, FLOAT Height,
                                 BYTE Justification);
  virtual void DrawTileScaleBound(UMaterial* Material, FLOAT Left, FLOAT Top, FLOAT Width, FLOAT Height);
  // One line justified in the box (X1, Y1)-(X2, Y2); the origin and clip come
  // back as whole numbers.
  virtual void DrawTextJustified(BYTE Justification, FLOAT X1, FLOAT Y1, FLOAT X2, FLOAT Y2, FLOAT ScaleX,
                                 FLOAT ScaleY, const TCHAR* Fmt, ...) __attribute__((format(printf, 9, 10)));
  virtual void SetClip(INT X, INT Y, INT XL, INT YL);
  // Framed panels (CanvasPanels.cpp). Both move the pen to the box and draw
  // at absolute canvas coordinates in DrawColor.
  // The four corners of a UL x VL image kept, one-texel strips stretched along
  // the edges and across the centre; U and V are not used.
  virtual void DrawTileStretchedClip(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT AWidth, FLOAT AHeight, FLOAT U,
                                     FLOAT V, FLOAT UL, FLOAT VL);
  // Corners of BorderU x BorderV texels (0: a quarter of the image), edges and
  // centre filled with random pieces of the image's middle, ScaleX and ScaleY
  // magnifying the texture.
  virtual void DrawTileTiledClip(UMaterial* Material, FLOAT X, FLOAT Y, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V, FLOAT UL,
                                 FLOAT VL, FLOAT BorderU, FLOAT BorderV, FLOAT ScaleX, FLOAT ScaleY,
                                 INT bSkipCenter);
  // The box filled with cells showing pieces of (U, V, UL, VL): a positive
  // count splits each of its tiles into 4 random quarter pieces along that
  // axis, a negative one draws |count| whole copies. The same pattern on every call.
  void DrawFillAreaTiled(UMaterial* Material, INT X, INT Y, INT W, INT H, INT CountX, INT CountY, INT U, INT V,
                         INT UL, INT VL);
  // The next number in [0, 1) of the panels' generator (reseeded by each
  // DrawFillAreaTiled); the argument is not used.
  static FLOAT GetRandTile(INT Unused = 0);

  // The 3D world on the canvas (CanvasScene.cpp), seen through the viewport
  // player's view (its PlayerCalcView).
  // The canvas position (X, Y) and projected depth (Z) of a world point; zero
  // when the player has no view actor.
  virtual FVector ScreenProject(const FVector& Location);
  // The same projection; false, and Out untouched, without a player, a
  // batcher or a view actor.
  UBOOL ProjectThroughPlayer(const FVector& Location, FVector& Out);
  // A tile aligned at the projected point; nothing behind the camera.
  virtual void DrawTile3D(UMaterial* Material, const FVector& Location, FLOAT XL, FLOAT YL, FLOAT U, FLOAT V,
                          FLOAT UL, FLOAT VL, FLOAT AlignX, FLOAT AlignY);
  // Ends the batch, then draws one actor over the scene through the player's
  // view with the given field of view (degrees).
  virtual void DrawActor(AActor* Actor, FLOAT FOV);
  // The actor centred and scaled to fill the clip rectangle, seen from 1500
  // units along Rotation; its pivot and draw scale stay as set.
  void DrawPositionedActor(AActor* Actor, UBOOL bWireframe, UBOOL bClearZ, FLOAT FOV, const FRotator& Rotation);
  // A second view of the level in the render-target rectangle (X, Y, XL, YL),
  // blackened first at the far depth; the canvas batch stays pending.
  void DrawPortal(INT X, INT Y, INT XL, INT YL, AActor* CamActor, const FVector& CamLocation,
                  const FRotator& CamRotation, INT FOV);

  void SetPos(FLOAT X, FLOAT Y) {
    PenX = X;
    PenY = Y;
  }
  // An alpha of 0 is stored as 255.
  void SetDrawColor(BYTE R, BYTE G, BYTE B, BYTE A = 255) { DrawColor = FColor(R, G, B, A ? A : 255); }

  // Wraps Text into lines within ClipWidth from the pen, drawing them when
  // Style is non-zero; XL is the widest line, YL the summed heights. Moves the pen.
  void WrappedPrint(ERenderStyle Style, INT& XL, INT& YL, UFont* InFont, FLOAT ScaleX, FLOAT ScaleY, UBOOL bCenter,
                    const TCHAR* Text, UBOOL bHandleHotKey = 0);
  // Wrapped text measured without moving the pen; a scale of 0 takes the font's.
  virtual void NativeStrLen(const FString& Text, FLOAT& XL, FLOAT& YL, FLOAT ScaleX, FLOAT ScaleY);
  // Wrapped text at the pen in the draw style; the pen stays on its line,
  // right of the text, or with bNewLine goes to X 0 one pen line down (the
  // pen line as tall as the text). "&" marks hot keys with bHotKeys.
  void NativeDrawText(const FString& Text, UBOOL bNewLine, FLOAT ScaleX, FLOAT ScaleY, UBOOL bHotKeys = 0);

  // Text laid out in the box X, Y, XL, YL (CanvasPanels.cpp): wrapped to the
  // width and at "|", aligned by the two codes (0 left or top, 1 centre,
  // else right or bottom); the lines that fit are drawn unless bMeasureOnly,
  // and the box they cover is returned in X, Y, XL, YL.
  virtual void DrawTextBounded(const TCHAR* Text, BYTE AlignX, BYTE AlignY, FLOAT& X, FLOAT& Y, FLOAT& XL, FLOAT& YL,
                               FLOAT ScaleX, FLOAT ScaleY, INT bMeasureOnly);

  // Script natives (CanvasNatives.cpp).
  DECLARE_FUNCTION(execStrLen);
  DECLARE_FUNCTION(execDrawText);
  DECLARE_FUNCTION(execDrawTile);
  DECLARE_FUNCTION(execDrawActor);
  DECLARE_FUNCTION(execDrawTileClipped);
  DECLARE_FUNCTION(execDrawTextClipped);
  DECLARE_FUNCTION(execTextSize);
  DECLARE_FUNCTION(execDrawPortal);
  DECLARE_FUNCTION(execSetPos);
  DECLARE_FUNCTION(execSetDrawColor);
  DECLARE_FUNCTION(execDrawTextBounded);
  DECLARE_FUNCTION(execScreenProject);
  DECLARE_FUNCTION(execDrawTileTiledClip);
  DECLARE_FUNCTION(execDrawTileStretchedClip);
  DECLARE_FUNCTION(execDrawTextRotated);
  DECLARE_FUNCTION(execDrawTileRotated);
  DECLARE_FUNCTION(execDrawTextJustified);
  DECLARE_FUNCTION(execDrawTileScaled);
  DECLARE_FUNCTION(execDrawTileJustified);
  DECLARE_FUNCTION(execDrawTileStretched);
  DECLARE_FUNCTION(execWrapStringToArray);
  DECLARE_FUNCTION(execDrawTile3D);
  DECLARE_FUNCTION(execDrawPositionedActor);

  // Breaks batches on a change of style or material and sets the shared final
  // blend up for a bitmap material; the material to draw, or null. Tiles and
  // the HUD's own fans of triangles go through it.
  UMaterial* PrepareTile(UMaterial* Material);
};

// The by-name table of the canvas natives (in the order script packages list
// them); the positioned actor is not in it.
extern FNativeEntry GEngineUCanvasNatives[];

// Sequences in a line of text that its caller draws itself (the game HUD's
// button pictures). A line with them draws every character plain (no font
// trims).
class FTextEscapes {
public:
  virtual ~FTextEscapes() = default;
  // At Text[Index]: how many bytes the caller takes (0: an ordinary
  // character; never past the terminating zero), adding what they take to
  // Advance, the pen offset from the line's X.
  virtual INT Take(const TCHAR* Text, DWORD Index, INT& Advance) = 0;
  // False: the characters only advance the pen, drawing nothing.
  bool bDrawCharacters = true;
};

// Draws Count + 1 characters of Text at most (Count -1: all of it) at (X, Y)
// relative to the origin, one tile per glyph, and returns the advance in
// pixels. With bHandleHotKey "&" underlines the next character ("&&" draws
// "&"); with bClip glyphs are cut to the clip rectangle.
INT DrawString(UCanvas* Canvas, UFont* Font, const TCHAR* Text, DWORD Count, FLOAT ScaleX, FLOAT ScaleY, INT X,
               INT Y, FPlane Color, UBOOL bClip, UBOOL bHandleHotKey, FTextEscapes* Escapes = nullptr);
