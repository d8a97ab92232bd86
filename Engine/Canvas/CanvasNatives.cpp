// The canvas's script natives: each reads its arguments (a left-out optional
// argument takes the value the native gives it), checks what it needs and
// calls the canvas operation. Eight have fixed numbers that compiled script
// calls directly; every one but the positioned actor is also found by name.
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Canvas/FontCache.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/Material.h"
#include "Engine/Render/Texture.h"

namespace {

// The seven leading arguments of the tile natives.
struct FTileArgs {
  // The field order is the script's argument order; ReadTileArgs and the structured bindings in
  // the natives depend on it by position.
  UMaterial* Mat;
  FLOAT XL, YL, U, V, UL, VL;
};

// Each macro takes the next argument from the script stream, so the order of these lines is fixed.
// P_FINISH is left to the caller, because some natives read more arguments after these seven.
FTileArgs ReadTileArgs(FFrame& Stack) {
  P_GET_OBJECT(UMaterial, Mat);
  P_GET_FLOAT(XL);
  P_GET_FLOAT(YL);
  P_GET_FLOAT(U);
  P_GET_FLOAT(V);
  P_GET_FLOAT(UL);
  P_GET_FLOAT(VL);
  return {Mat, XL, YL, U, V, UL, VL};
}

// The player controller's field of view, the default of the actor natives.
FLOAT PlayerFOV(const UCanvas* Canvas) {
  // A canvas without a viewport or a player gives 0 instead of a field of view.
  const UViewport* Viewport = Canvas->Viewport;
  const APlayerController* PC = Viewport ? Viewport->PlayerActor : nullptr;
  return PC ? PC->FieldOfView : 0.f;
}

// The zero fog colour passed wherever a tile call asks for one.
const FPlane NativeFog(0.f, 0.f, 0.f, 0.f);

}  // namespace

// The parameter records fix the script functions' layouts. The tile natives
// start with the same seven: material, size and texel rectangle.
#define CANVAS_TILE_PARMS                                                                                     \
  SCRIPT_PARM(Mat, 0) SCRIPT_PARM(XL, 0) SCRIPT_PARM(YL, 0) SCRIPT_PARM(U, 0) SCRIPT_PARM(V, 0) SCRIPT_PARM(UL, 0) \
      SCRIPT_PARM(VL, 0)
// In these records the members stand in the same order as the parameters registered below them,
// and both follow the order in which the native reads its arguments. A change to one has to be
// made in all three.
struct UCanvas_execStrLen_Parms {
  FString Text;
  FLOAT XL;
  FLOAT YL;
  FLOAT ScaleX;
  FLOAT ScaleY;
};
// The number 464 appears here, in the closing macro and in IMPLEMENT_FUNCTION, and must agree in
// all of them.
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, StrLen, 464, 0)
  SCRIPT_PARM(Text, 0)
  SCRIPT_OUT_PARM(XL, 0)
  SCRIPT_OUT_PARM(YL, 0)
  SCRIPT_PARM(ScaleX, CPF_OptionalParm)
  SCRIPT_PARM(ScaleY, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(UCanvas, StrLen, 464)

struct UCanvas_execDrawText_Parms {
  FString Text;
  // Script booleans take a whole DWORD in a record, not a byte.
  DWORD bNewLine;
  FLOAT ScaleX;
  FLOAT ScaleY;
  DWORD bHotKeys;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawText, 465, 0)
  SCRIPT_PARM(Text, 0)
  SCRIPT_BOOL_PARM(bNewLine, CPF_OptionalParm)
  SCRIPT_PARM(ScaleX, CPF_OptionalParm)
  SCRIPT_PARM(ScaleY, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bHotKeys, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawText, 465)

// DrawTile and DrawTileClipped share one record.
struct UCanvas_execDrawTile_Parms {
  // Two more natives use this record through typedefs, so changing a member changes their layouts
  // too.
  UMaterial* Mat;
  FLOAT XL;
  FLOAT YL;
  FLOAT U;
  FLOAT V;
  FLOAT UL;
  FLOAT VL;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTile, 466, 0)
  CANVAS_TILE_PARMS
END_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTile, 466)
typedef UCanvas_execDrawTile_Parms UCanvas_execDrawTileClipped_Parms;
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTileClipped, 468, 0)
  CANVAS_TILE_PARMS
END_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTileClipped, 468)
typedef UCanvas_execDrawTile_Parms UCanvas_execDrawTileStretchedClip_Parms;
// A number of -1 means no fixed number: the function is bound through the name table at the end.
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTileStretchedClip, -1, 0)
  CANVAS_TILE_PARMS
END_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTileStretchedClip, -1)

struct UCanvas_execDrawActor_Parms {
  AActor* A;
  FLOAT FOV;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawActor, 467, 0)
  SCRIPT_PARM(A, 0)
  SCRIPT_PARM(FOV, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawActor, 467)

struct UCanvas_execDrawTextClipped_Parms {
  FString Text;
  DWORD bHotKeys;
  FLOAT ScaleX;
  FLOAT ScaleY;
};
// Here bHotKeys comes before the scales, while DrawText has it last; the two argument lists are
// not interchangeable.
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTextClipped, 469, 0)
  SCRIPT_PARM(Text, 0)
  SCRIPT_BOOL_PARM(bHotKeys, CPF_OptionalParm)
  SCRIPT_PARM(ScaleX, CPF_OptionalParm)
  SCRIPT_PARM(ScaleY, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTextClipped, 469)

struct UCanvas_execTextSize_Parms {
  FString Text;
  FLOAT XL;
  FLOAT YL;
};
// No scale parameters here: the native measures at scale 1.
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, TextSize, 470, 0)
  SCRIPT_PARM(Text, 0)
  SCRIPT_OUT_PARM(XL, 0)
  SCRIPT_OUT_PARM(YL, 0)
END_SCRIPT_NATIVE_FUNCTION(UCanvas, TextSize, 470)

struct UCanvas_execDrawPortal_Parms {
  INT X;
  INT Y;
  INT XL;
  INT YL;
  AActor* CamActor;
  FVector CamLocation;
  FRotator CamRotation;
  // A whole number of degrees, unlike the FLOAT field of view of DrawActor.
  INT FOV;
  DWORD bClearZ;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawPortal, 480, 0)
  SCRIPT_PARM(X, 0)
  SCRIPT_PARM(Y, 0)
  SCRIPT_PARM(XL, 0)
  SCRIPT_PARM(YL, 0)
  SCRIPT_PARM(CamActor, 0)
  SCRIPT_PARM(CamLocation, 0)
  SCRIPT_PARM(CamRotation, 0)
  SCRIPT_PARM(FOV, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bClearZ, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawPortal, 480)

struct UCanvas_execSetPos_Parms {
  FLOAT X;
  FLOAT Y;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, SetPos, -1, 0)
  SCRIPT_PARM(X, 0)
  SCRIPT_PARM(Y, 0)
END_SCRIPT_NATIVE_FUNCTION(UCanvas, SetPos, -1)

struct UCanvas_execSetDrawColor_Parms {
  BYTE R;
  BYTE G;
  BYTE B;
  BYTE A;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, SetDrawColor, -1, 0)
  SCRIPT_PARM(R, CPF_OptionalParm)
  SCRIPT_PARM(G, CPF_OptionalParm)
  SCRIPT_PARM(B, CPF_OptionalParm)
  SCRIPT_PARM(A, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(UCanvas, SetDrawColor, -1)

struct UCanvas_execDrawTextBounded_Parms {
  FString Text;
  BYTE HAlign;
  BYTE VAlign;
  FLOAT X;
  FLOAT Y;
  FLOAT Width;
  FLOAT Height;
  FLOAT ScaleX;
  FLOAT ScaleY;
  DWORD bMeasureOnly;
};
// The box is passed in and out: the four values give the area to lay out in and come back as the
// area covered.
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTextBounded, -1, 0)
  SCRIPT_PARM(Text, 0)
  SCRIPT_PARM(HAlign, 0)
  SCRIPT_PARM(VAlign, 0)
  SCRIPT_OUT_PARM(X, 0)
  SCRIPT_OUT_PARM(Y, 0)
  SCRIPT_OUT_PARM(Width, 0)
  SCRIPT_OUT_PARM(Height, 0)
  SCRIPT_PARM(ScaleX, CPF_OptionalParm)
  SCRIPT_PARM(ScaleY, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bMeasureOnly, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTextBounded, -1)

struct UCanvas_execScreenProject_Parms {
  FVector Location;
  FVector ReturnValue;
};
// The result is declared as a return value, so the native writes it through Result instead of an
// out parameter.
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, ScreenProject, -1, 0)
  SCRIPT_PARM(Location, 0)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_NATIVE_FUNCTION(UCanvas, ScreenProject, -1)

struct UCanvas_execDrawTileTiledClip_Parms {
  UMaterial* Mat;
  FLOAT XL;
  FLOAT YL;
  FLOAT U;
  FLOAT V;
  FLOAT UL;
  FLOAT VL;
  FLOAT BorderU;
  FLOAT BorderV;
  FLOAT ScaleX;
  FLOAT ScaleY;
  DWORD bSkipCenter;
};
// The shared seven come first, then five optional ones that the native reads after ReadTileArgs.
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTileTiledClip, -1, 0)
  CANVAS_TILE_PARMS
  SCRIPT_PARM(BorderU, CPF_OptionalParm)
  SCRIPT_PARM(BorderV, CPF_OptionalParm)
  SCRIPT_PARM(ScaleX, CPF_OptionalParm)
  SCRIPT_PARM(ScaleY, CPF_OptionalParm)
  SCRIPT_BOOL_PARM(bSkipCenter, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTileTiledClip, -1)

struct UCanvas_execDrawTextRotated_Parms {
  FString Text;
  FLOAT ScaleX;
  FLOAT ScaleY;
  FLOAT PivotX;
  FLOAT PivotY;
  FRotator Rotation;
};
// Rotation is required although it follows optional parameters; the optional ones before it are
// still read in order, given or not.
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTextRotated, -1, 0)
  SCRIPT_PARM(Text, 0)
  SCRIPT_PARM(ScaleX, CPF_OptionalParm)
  SCRIPT_PARM(ScaleY, CPF_OptionalParm)
  SCRIPT_PARM(PivotX, CPF_OptionalParm)
  SCRIPT_PARM(PivotY, CPF_OptionalParm)
  SCRIPT_PARM(Rotation, 0)
END_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTextRotated, -1)

struct UCanvas_execDrawTileRotated_Parms {
  UMaterial* Mat;
  FLOAT XL;
  FLOAT YL;
  FLOAT U;
  FLOAT V;
  FLOAT UL;
  FLOAT VL;
  FLOAT PivotX;
  FLOAT PivotY;
  FRotator Rotation;
};
// The pivot is required here, while DrawTextRotated makes it optional.
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTileRotated, -1, 0)
  CANVAS_TILE_PARMS
  SCRIPT_PARM(PivotX, 0)
  SCRIPT_PARM(PivotY, 0)
  SCRIPT_PARM(Rotation, 0)
END_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTileRotated, -1)

struct UCanvas_execDrawTextJustified_Parms {
  FString Text;
  BYTE Justification;
  FLOAT X1;
  FLOAT Y1;
  FLOAT X2;
  FLOAT Y2;
  FLOAT ScaleX;
  FLOAT ScaleY;
};
// Text leads in the script order, whereas the C++ method takes Justification first and the text
// last.
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTextJustified, -1, 0)
  SCRIPT_PARM(Text, 0)
  SCRIPT_PARM(Justification, 0)
  SCRIPT_PARM(X1, 0)
  SCRIPT_PARM(Y1, 0)
  SCRIPT_PARM(X2, 0)
  SCRIPT_PARM(Y2, 0)
  SCRIPT_PARM(ScaleX, CPF_OptionalParm)
  SCRIPT_PARM(ScaleY, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTextJustified, -1)

struct UCanvas_execDrawTileScaled_Parms {
  UMaterial* Mat;
  FLOAT XScale;
  FLOAT YScale;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTileScaled, -1, 0)
  SCRIPT_PARM(Mat, 0)
  SCRIPT_PARM(XScale, 0)
  SCRIPT_PARM(YScale, 0)
END_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTileScaled, -1)

struct UCanvas_execDrawTileJustified_Parms {
  UMaterial* Mat;
  BYTE Justification;
  FLOAT XL;
  FLOAT YL;
};
// Justification stands before the size here but comes last in the C++ method.
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTileJustified, -1, 0)
  SCRIPT_PARM(Mat, 0)
  SCRIPT_PARM(Justification, 0)
  SCRIPT_PARM(XL, 0)
  SCRIPT_PARM(YL, 0)
END_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTileJustified, -1)

struct UCanvas_execDrawTileStretched_Parms {
  UMaterial* Mat;
  FLOAT XL;
  FLOAT YL;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTileStretched, -1, 0)
  SCRIPT_PARM(Mat, 0)
  SCRIPT_PARM(XL, 0)
  SCRIPT_PARM(YL, 0)
END_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTileStretched, -1)

struct UCanvas_execWrapStringToArray_Parms {
  FString Text;
  TArray<FString> Lines;
  FLOAT Width;
  // A string in script, of which the native uses the first character.
  FString EndOfLine;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, WrapStringToArray, -1, 0)
  SCRIPT_PARM(Text, 0)
  SCRIPT_OUT_PARM(Lines, 0)
  SCRIPT_PARM(Width, 0)
  SCRIPT_PARM(EndOfLine, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(UCanvas, WrapStringToArray, -1)

struct UCanvas_execDrawTile3D_Parms {
  UMaterial* Mat;
  FVector Location;
  FLOAT XL;
  FLOAT YL;
  FLOAT U;
  FLOAT V;
  FLOAT UL;
  FLOAT VL;
  FLOAT AlignX;
  FLOAT AlignY;
};
BEGIN_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTile3D, -1, 0)
  SCRIPT_PARM(Mat, 0)
  SCRIPT_PARM(Location, 0)
  SCRIPT_PARM(XL, 0)
  SCRIPT_PARM(YL, 0)
  SCRIPT_PARM(U, 0)
  SCRIPT_PARM(V, 0)
  SCRIPT_PARM(UL, 0)
  SCRIPT_PARM(VL, 0)
  SCRIPT_PARM(AlignX, CPF_OptionalParm)
  SCRIPT_PARM(AlignY, CPF_OptionalParm)
END_SCRIPT_NATIVE_FUNCTION(UCanvas, DrawTile3D, -1)

// The positioned actor is registered under -1 and listed in no table, so no
// script function binds to it.

void UCanvas::execStrLen(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Text);
  P_GET_FLOAT_REF(XL);
  P_GET_FLOAT_REF(YL);
  // A left-out scale becomes the font's own, or 0 when no font is set.
  P_GET_FLOAT_OPTX(ScaleX, Font ? Font->ScaleX : 0.f);
  P_GET_FLOAT_OPTX(ScaleY, Font ? Font->ScaleY : 0.f);
  P_FINISH;
  // The results go straight into the script's variables through the two reference pointers.
  NativeStrLen(Text, *XL, *YL, ScaleX, ScaleY);
}
IMPLEMENT_FUNCTION(UCanvas, 464, execStrLen)

void UCanvas::execDrawText(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Text);
  P_GET_UBOOL_OPTX(bNewLine, 1);
  P_GET_FLOAT_OPTX(ScaleX, 1.f);
  P_GET_FLOAT_OPTX(ScaleY, 1.f);
  P_GET_UBOOL_OPTX(bHotKeys, 0);
  P_FINISH;
  // This check follows P_FINISH because the arguments must be consumed from the stream even when
  // nothing is drawn. Returning here also leaves the pen in place, unlike the tile natives, which
  // advance it under STY_None.
  if (DrawStyle == STY_None)
    return;
  // The font check comes after the style check, so STY_None gives no warning about a missing font.
  if (!Font) {
    Stack.Logf(NAME_Warning, "DrawText: No font");
    return;
  }
  NativeDrawText(Text, bNewLine, ScaleX, ScaleY, bHotKeys);
}
IMPLEMENT_FUNCTION(UCanvas, 465, execDrawText)

void UCanvas::execDrawTile(FFrame& Stack, RESULT_DECL) {
  // The bindings take the fields by position, so their names must stay in the record's order.
  auto [Mat, XL, YL, U, V, UL, VL] = ReadTileArgs(Stack);
  P_FINISH;
  if (!Mat) {
    Stack.Logf("execDrawTile: Missing Material");
    return;
  }
  NativeDrawTile(Mat, XL, YL, U, V, UL, VL);
}
IMPLEMENT_FUNCTION(UCanvas, 466, execDrawTile)

void UCanvas::execDrawActor(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, A);
  // Without an explicit angle the actor is seen with the player's current field of view.
  P_GET_FLOAT_OPTX(FOV, PlayerFOV(this));
  P_FINISH;
  DrawActor(A, FOV);
}
IMPLEMENT_FUNCTION(UCanvas, 467, execDrawActor)

// A pen tile cut to the clip region: what lies left of or above the origin
// and what crosses the clip edges is cut from the tile and its texels alike.
void UCanvas::execDrawTileClipped(FFrame& Stack, RESULT_DECL) {
  auto [Mat, XL, YL, U, V, UL, VL] = ReadTileArgs(Stack);
  P_FINISH;
  if (!Mat) {
    Stack.Logf("DrawTileClipped: Missing Material");
    return;
  }
  // Both sizes are divisors in the cuts below. An empty tile also leaves the pen and the line
  // height unchanged.
  if (XL <= 0.f || YL <= 0.f)
    return;
  if (PenX < 0.f) {
    // K is the negative texel share of the part left of the origin. PenX -8, XL 32, U 0 and UL 64
    // give K -16, so U becomes 16, UL 48 and XL 24: a quarter is cut from both. K has to be worked
    // out before XL changes.
    const FLOAT K = PenX * UL / XL;
    U -= K;
    UL += K;
    XL += PenX;
    PenX = 0.f;
  }
  if (PenY < 0.f) {
    // The same cut for the part above the origin, with V and the height.
    const FLOAT K = PenY * VL / YL;
    V -= K;
    VL += K;
    YL += PenY;
    PenY = 0.f;
  }
  if (XL > ClipWidth - PenX) {
    // UL is reduced first because the formula needs the uncut XL. With ClipWidth 100, PenX 90, XL
    // 24 and UL 48 the tile sticks out by 14, so UL drops by 28 to 20, and XL becomes 10.
    UL += UL * (ClipWidth - PenX - XL) / XL;
    XL = ClipWidth - PenX;
  }
  if (YL > ClipHeight - PenY) {
    // The bottom edge follows the same order: texels first, then the height.
    VL += VL * (ClipHeight - PenY - YL) / YL;
    YL = ClipHeight - PenY;
  }
  if (DrawStyle != STY_None)
    DrawTile(Mat, OriginX + PenX, OriginY + PenY, XL, YL, U, V, UL, VL, Depth, DrawColor.Plane(), NativeFog);
  // The pen moves by the cut width. After a cut at the left this ends where the full tile would
  // have: 0 + 24 equals -8 + 32, plus the spacing.
  PenX += XL + SpacingX;
  // The line height grows by the cut height as well, not by the requested one.
  PenLineHeight = Max(PenLineHeight, YL);
}
IMPLEMENT_FUNCTION(UCanvas, 468, execDrawTileClipped)

void UCanvas::execDrawTextClipped(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Text);
  P_GET_UBOOL_OPTX(bHotKeys, 0);
  P_GET_FLOAT_OPTX(ScaleX, 1.f);
  P_GET_FLOAT_OPTX(ScaleY, 1.f);
  P_FINISH;
  if (!Font) {
    Stack.Logf("DrawTextClipped: No font");
    return;
  }
  // A count of -1 draws the whole text. The pen is truncated to whole pixels, so 10.7 draws at 10,
  // and the 1 switches on clipping. The advance that DrawString returns is dropped, so this native
  // does not move the pen itself.
  DrawString(this, Font, *Text, DWORD(-1), ScaleX, ScaleY, appSaturatedTrunc(PenX), appSaturatedTrunc(PenY),
             DrawColor.Plane(), 1, bHotKeys);
}
IMPLEMENT_FUNCTION(UCanvas, 469, execDrawTextClipped)

void UCanvas::execTextSize(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Text);
  P_GET_FLOAT_REF(XL);
  P_GET_FLOAT_REF(YL);
  P_FINISH;
  // Without a font the script's XL and YL keep the values they had.
  if (!Font) {
    Stack.Logf("TextSize: No font");
    return;
  }
  // Measuring works in whole pixels, so integers collect the result before it is stored in the
  // script's floats.
  INT W = 0, H = 0;
  // This measures a single line, whereas StrLen measures wrapped text.
  ClippedStrLen(Font, 1.f, 1.f, W, H, *Text);
  *XL = FLOAT(W);
  *YL = FLOAT(H);
}
IMPLEMENT_FUNCTION(UCanvas, 470, execTextSize)

void UCanvas::execDrawPortal(FFrame& Stack, RESULT_DECL) {
  P_GET_INT(X);
  P_GET_INT(Y);
  P_GET_INT(XL);
  P_GET_INT(YL);
  P_GET_OBJECT(AActor, CamActor);
  P_GET_STRUCT(FVector, CamLocation);
  P_GET_STRUCT(FRotator, CamRotation);
  // The default is a fixed 90 degrees, not the player's field of view as in DrawActor.
  P_GET_INT_OPTX(FOV, 90);
  P_GET_UBOOL_OPTX(bClearZ, 1);  // read; the portal always draws at the far depth
  P_FINISH;
  (void)bClearZ;
  DrawPortal(X, Y, XL, YL, CamActor, CamLocation, CamRotation, FOV);
}
IMPLEMENT_FUNCTION(UCanvas, 480, execDrawPortal)

void UCanvas::execSetPos(FFrame& Stack, RESULT_DECL) {
  P_GET_FLOAT(X);
  P_GET_FLOAT(Y);
  P_FINISH;
  // The position is relative to the origin, as the pen is elsewhere.
  SetPos(X, Y);
}
IMPLEMENT_FUNCTION(UCanvas, -1, execSetPos)

void UCanvas::execSetDrawColor(FFrame& Stack, RESULT_DECL) {
  P_GET_BYTE_OPTX(R, 0);
  P_GET_BYTE_OPTX(G, 0);
  P_GET_BYTE_OPTX(B, 0);
  // A left-out alpha is read as 0, which SetDrawColor turns into 255, so a call without arguments
  // selects opaque black.
  P_GET_BYTE_OPTX(A, 0);
  P_FINISH;
  SetDrawColor(R, G, B, A);
}
IMPLEMENT_FUNCTION(UCanvas, -1, execSetDrawColor)

void UCanvas::execDrawTextBounded(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Text);
  P_GET_BYTE(HAlign);
  P_GET_BYTE(VAlign);
  P_GET_FLOAT_REF(X);
  P_GET_FLOAT_REF(Y);
  P_GET_FLOAT_REF(Width);
  P_GET_FLOAT_REF(Height);
  P_GET_FLOAT_OPTX(ScaleX, 1.f);
  P_GET_FLOAT_OPTX(ScaleY, 1.f);
  P_GET_UBOOL_OPTX(bMeasureOnly, 0);
  P_FINISH;
  // The box is copied into locals and written back after the call, so the layout works on four
  // separate floats whatever variables the script passed.
  FLOAT BX = *X, BY = *Y, BW = *Width, BH = *Height;
  DrawTextBounded(*Text, HAlign, VAlign, BX, BY, BW, BH, ScaleX, ScaleY, bMeasureOnly);
  *X = BX;
  *Y = BY;
  *Width = BW;
  *Height = BH;
}
IMPLEMENT_FUNCTION(UCanvas, -1, execDrawTextBounded)

void UCanvas::execScreenProject(FFrame& Stack, RESULT_DECL) {
  // The projected point goes into the script's return slot; without a view actor for the player it
  // is the zero vector.
  P_GET_STRUCT(FVector, Location);
  P_FINISH;
  *(FVector*)Result = ScreenProject(Location);
}
IMPLEMENT_FUNCTION(UCanvas, -1, execScreenProject)

void UCanvas::execDrawTileTiledClip(FFrame& Stack, RESULT_DECL) {
  auto [Mat, XL, YL, U, V, UL, VL] = ReadTileArgs(Stack);
  // A border of 0 is not an empty border: the panel code then uses a quarter of the image.
  P_GET_FLOAT_OPTX(BorderU, 0.f);
  P_GET_FLOAT_OPTX(BorderV, 0.f);
  P_GET_FLOAT_OPTX(ScaleX, 1.f);
  P_GET_FLOAT_OPTX(ScaleY, 1.f);
  P_GET_UBOOL_OPTX(bSkipCenter, 0);
  P_FINISH;
  if (!Mat) {
    Stack.Logf("execDrawTileTiledClip: Missing Material");
    return;
  }
  // The pen position is handed over as an absolute canvas position; the origin is not added.
  if (DrawStyle != STY_None)
    DrawTileTiledClip(Mat, PenX, PenY, XL, YL, U, V, UL, VL, BorderU, BorderV, ScaleX, ScaleY, bSkipCenter);
}
IMPLEMENT_FUNCTION(UCanvas, -1, execDrawTileTiledClip)

void UCanvas::execDrawTileStretchedClip(FFrame& Stack, RESULT_DECL) {
  auto [Mat, XL, YL, U, V, UL, VL] = ReadTileArgs(Stack);
  P_FINISH;
  if (!Mat) {
    Stack.Logf("execDrawTileStretchedClip: Missing Material");
    return;
  }
  // As with the tiled panel, the pen gives the box's corner without the origin. Under STY_None the
  // call is skipped altogether.
  if (DrawStyle != STY_None)
    DrawTileStretchedClip(Mat, PenX, PenY, XL, YL, U, V, UL, VL);
}
IMPLEMENT_FUNCTION(UCanvas, -1, execDrawTileStretchedClip)

// One glyph, the text's first character, turned about its centre moved by
// the pivot; the pen does not move.
void UCanvas::execDrawTextRotated(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Text);
  P_GET_FLOAT_OPTX(ScaleX, 0.f);
  P_GET_FLOAT_OPTX(ScaleY, 0.f);
  P_GET_FLOAT_OPTX(PivotX, 0.f);
  P_GET_FLOAT_OPTX(PivotY, 0.f);
  P_GET_STRUCT(FRotator, Rotation);
  P_FINISH;
  if (DrawStyle == STY_None)
    return;
  // This has to come before the text's first character is read below.
  if (!Text.Len()) {
    Stack.Logf(NAME_Warning, "DrawTextRotated: Missing text");
    return;
  }
  if (!Font) {
    Stack.Logf(NAME_Warning, "DrawTextRotated: No font");
    return;
  }
  // The mask keeps the remapped code within 0 to 255, so it cannot be a negative index.
  const INT Code = Font->RemapChar((*Text)[0]) & 0xFF;
  // A font with fewer characters than the code draws nothing, and neither does a canvas whose
  // batcher has not been made by Update yet.
  if (Code >= Font->Characters.Num() || !CanvasUtil)
    return;
  FFontCharacter& Char = Font->Characters(Code);
  FRenderInterface* RI = CanvasUtil->GetRenderInterface();
  INT U = 0, V = 0;
  // CacheCharacter also reports the glyph's texel position in U and V. If the first try fails, the
  // pending batch is drawn before the second, so tiles queued earlier are out before the cache is
  // asked again.
  if (!GFontCache.CacheCharacter(RI, &Char, &U, &V)) {
    CanvasUtil->Flush(1);
    GFontCache.CacheCharacter(RI, &Char, &U, &V);
  }
  // Checked after caching and before use: an index past the font's textures, or an empty entry,
  // draws nothing.
  if (Char.TextureIndex >= Font->Textures.Num() || !Font->Textures(Char.TextureIndex))
    return;
  // The glyph size serves twice: unscaled as the texel rectangle, and scaled as the size in
  // pixels.
  const FLOAT W = FLOAT(Char.GlyphWidth), H = FLOAT(Char.GlyphHeight);
  // For a 16 x 24 glyph at scale 2 the tile is 32 x 48 pixels, and with no extra pivot the pivot
  // values passed are half of that, 16 and 24.
  DrawTileRotated(Font->Textures(Char.TextureIndex), OriginX + PenX, OriginY + PenY, W * ScaleX, H * ScaleY, FLOAT(U),
                  FLOAT(V), W, H, Depth, DrawColor.Plane(), NativeFog, W * ScaleX * 0.5f + PivotX,
                  H * ScaleY * 0.5f + PivotY, Rotation);
}
IMPLEMENT_FUNCTION(UCanvas, -1, execDrawTextRotated)

void UCanvas::execDrawTileRotated(FFrame& Stack, RESULT_DECL) {
  auto [Mat, XL, YL, U, V, UL, VL] = ReadTileArgs(Stack);
  // These follow the seven shared arguments in the stream and so must be read after ReadTileArgs
  // and before P_FINISH.
  P_GET_FLOAT(PivotX);
  P_GET_FLOAT(PivotY);
  P_GET_STRUCT(FRotator, Rotation);
  P_FINISH;
  if (!Mat) {
    Stack.Logf("DrawTileRotated: Missing Material");
    return;
  }
  // The style check and the step from pen to canvas position happen inside this call, and the pen
  // stays where it is.
  NativeDrawTileRotated(Mat, XL, YL, U, V, UL, VL, PivotX, PivotY, Rotation);
}
IMPLEMENT_FUNCTION(UCanvas, -1, execDrawTileRotated)

void UCanvas::execDrawTextJustified(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Text);
  P_GET_BYTE(Justification);
  P_GET_FLOAT(X1);
  P_GET_FLOAT(Y1);
  P_GET_FLOAT(X2);
  P_GET_FLOAT(Y2);
  P_GET_FLOAT_OPTX(ScaleX, 1.f);
  P_GET_FLOAT_OPTX(ScaleY, 1.f);
  P_FINISH;
  // The text goes through "%s" because the method formats its arguments: a percent sign in the
  // script's text, as in "50%", would otherwise be taken as a format code.
  DrawTextJustified(Justification, X1, Y1, X2, Y2, ScaleX, ScaleY, "%s", *Text);
}
IMPLEMENT_FUNCTION(UCanvas, -1, execDrawTextJustified)

void UCanvas::execDrawTileScaled(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UMaterial, Mat);
  P_GET_FLOAT(XScale);
  P_GET_FLOAT(YScale);
  P_FINISH;
  // A missing material or STY_None is turned away inside DrawTileScaled, so neither is logged
  // here. The pen gives the absolute position.
  DrawTileScaled(Mat, PenX, PenY, XScale, YScale);
}
IMPLEMENT_FUNCTION(UCanvas, -1, execDrawTileScaled)

void UCanvas::execDrawTileJustified(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UMaterial, Mat);
  P_GET_BYTE(Justification);
  P_GET_FLOAT(XL);
  P_GET_FLOAT(YL);
  P_FINISH;
  // The box starts at the pen, without the origin, and the pen does not move.
  DrawTileJustified(Mat, PenX, PenY, XL, YL, Justification);
}
IMPLEMENT_FUNCTION(UCanvas, -1, execDrawTileJustified)

void UCanvas::execDrawTileStretched(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UMaterial, Mat);
  P_GET_FLOAT(XL);
  P_GET_FLOAT(YL);
  P_FINISH;
  // The box's corner is the pen itself, so the pen assignment inside DrawTileStretched changes
  // nothing here.
  DrawTileStretched(Mat, PenX, PenY, XL, YL);
}
IMPLEMENT_FUNCTION(UCanvas, -1, execDrawTileStretched)

void UCanvas::execWrapStringToArray(FFrame& Stack, RESULT_DECL) {
  P_GET_STR(Text);
  P_GET_STRUCT_REF(TArray<FString>, Lines);
  P_GET_FLOAT(Width);
  // Script text breaks at "|" by default, while the C++ method's own default is a newline.
  P_GET_STR_OPTX(EndOfLine, "|");
  P_FINISH;
  // Only the first character counts: "ab" breaks lines at a, and an empty string passes 0. New
  // lines are appended to what the script's array already holds.
  WrapStringToArray(*Text, Lines, Width, Font, EndOfLine.Len() ? (*EndOfLine)[0] : TCHAR(0));
}
IMPLEMENT_FUNCTION(UCanvas, -1, execWrapStringToArray)

void UCanvas::execDrawTile3D(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UMaterial, Mat);
  P_GET_STRUCT(FVector, Location);
  P_GET_FLOAT(XL);
  P_GET_FLOAT(YL);
  P_GET_FLOAT(U);
  P_GET_FLOAT(V);
  P_GET_FLOAT(UL);
  P_GET_FLOAT(VL);
  // A left-out alignment is 0.5 on that axis, independently of the other.
  P_GET_FLOAT_OPTX(AlignX, 0.5f);
  P_GET_FLOAT_OPTX(AlignY, 0.5f);
  P_FINISH;
  DrawTile3D(Mat, Location, XL, YL, U, V, UL, VL, AlignX, AlignY);
}
IMPLEMENT_FUNCTION(UCanvas, -1, execDrawTile3D)

void UCanvas::execDrawPositionedActor(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(AActor, A);
  P_GET_UBOOL(bWireframe);
  P_GET_UBOOL(bClearZ);
  // The same default as in DrawActor: the player's angle, or 0 without a player.
  P_GET_FLOAT_OPTX(FOV, PlayerFOV(this));
  P_GET_STRUCT_OPTX(FRotator, Rotation, FRotator(0, 0, 0));
  P_FINISH;
  DrawPositionedActor(A, bWireframe, bClearZ, FOV, Rotation);
}
IMPLEMENT_FUNCTION(UCanvas, -1, execDrawPositionedActor)

FNativeEntry GEngineUCanvasNatives[] = {
    MAP_NATIVE(UCanvas, execSetPos)
    MAP_NATIVE(UCanvas, execSetDrawColor)
    MAP_NATIVE(UCanvas, execDrawTextBounded)
    MAP_NATIVE(UCanvas, execScreenProject)
    MAP_NATIVE(UCanvas, execDrawTileTiledClip)
    MAP_NATIVE(UCanvas, execDrawTileStretchedClip)
    MAP_NATIVE(UCanvas, execDrawTextRotated)
    MAP_NATIVE(UCanvas, execDrawTileRotated)
    MAP_NATIVE(UCanvas, execDrawTextJustified)
    MAP_NATIVE(UCanvas, execDrawTileScaled)
    MAP_NATIVE(UCanvas, execDrawTileJustified)
    MAP_NATIVE(UCanvas, execDrawTileStretched)
    MAP_NATIVE(UCanvas, execWrapStringToArray)
    MAP_NATIVE(UCanvas, execDrawPortal)
    MAP_NATIVE(UCanvas, execTextSize)
    MAP_NATIVE(UCanvas, execDrawTextClipped)
    MAP_NATIVE(UCanvas, execDrawTileClipped)
    MAP_NATIVE(UCanvas, execDrawActor)
    MAP_NATIVE(UCanvas, execDrawTile3D)
    MAP_NATIVE(UCanvas, execDrawTile)
    MAP_NATIVE(UCanvas, execDrawText)
    MAP_NATIVE(UCanvas, execStrLen)
    {nullptr, nullptr}};
// The null pair closing the table marks its end for the lookup, so new entries go before it.
IMPLEMENT_NATIVE_LOOKUP(Engine, UCanvas)
