// The game's HUD: registration, script tables and the two natives.
#include "zulHUD/KettrowHUD.h"

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Render/Material.h"

// Makes the HUD class known to the script system and carries script calls over to the C++ drawing
// code. The tables name the struct members, properties and parameters that script sees, and the
// native table ties the two exec functions to their names. Both exec functions read their
// arguments from the script frame in the order of their parameter table, close the list and then
// call the method that does the work. The text wrapper also hands its box back to script.
IMPLEMENT_CLASS(AKettrowHUD)

BEGIN_SCRIPT_STRUCT(FTextureStruct, "TextureStruct")
  SCRIPT_PROPERTY(U, 0)
  SCRIPT_PROPERTY(V, 0)
  SCRIPT_PROPERTY(UL, 0)
  SCRIPT_PROPERTY(VL, 0)
END_SCRIPT_STRUCT(FTextureStruct)
SCRIPT_STRUCT_HOME(FTextureStruct, AKettrowHUD)
BEGIN_SCRIPT_STRUCT(FSubstituteStruct, "SubstituteStruct")
  SCRIPT_PROPERTY(Find, 0)
  SCRIPT_PROPERTY(Replace, 0)
END_SCRIPT_STRUCT(FSubstituteStruct)
SCRIPT_STRUCT_HOME(FSubstituteStruct, AKettrowHUD)
BEGIN_SCRIPT_STRUCT(FButtonizedStruct, "ButtonizedStruct")
  SCRIPT_PROPERTY(Action, 0)
  SCRIPT_PROPERTY(Button, 0)
END_SCRIPT_STRUCT(FButtonizedStruct)
SCRIPT_STRUCT_HOME(FButtonizedStruct, AKettrowHUD)
BEGIN_SCRIPT_STRUCT(FTrainingIconStruct, "TrainingIconStruct")
  SCRIPT_PROPERTY(Action, 0)
  SCRIPT_PROPERTY(IconIndex, 0)
END_SCRIPT_STRUCT(FTrainingIconStruct)
SCRIPT_STRUCT_HOME(FTrainingIconStruct, AKettrowHUD)
BEGIN_SCRIPT_STRUCT(FLocalizedActionStruct, "LocalizedActionStruct")
  SCRIPT_PROPERTY(Action, 0)
  SCRIPT_PROPERTY(LocalizedName, 0)
END_SCRIPT_STRUCT(FLocalizedActionStruct)
SCRIPT_STRUCT_HOME(FLocalizedActionStruct, AKettrowHUD)

BEGIN_SCRIPT_LAYOUT(AKettrowHUD)
  SCRIPT_PROPERTY(MarkerRefreshTime, CPF_Transient)
  SCRIPT_PROPERTY(MarkerX, CPF_Transient)
  SCRIPT_PROPERTY(MarkerY, CPF_Transient)
  SCRIPT_PROPERTY(MarkerYaw, CPF_Transient)
  SCRIPT_PROPERTY(KettrowHUDString1, 0)
  SCRIPT_PROPERTY(KettrowHUDString2, 0)
  SCRIPT_BOOL(KettrowHUDFlags, bNeedleOvershoot, ThisClass::bNeedleOvershoot, CPF_Transient)
  SCRIPT_PROPERTY(NeedleYaw, CPF_Transient)
  SCRIPT_PROPERTY(OvershootOffset, CPF_Transient)
  SCRIPT_PROPERTY(OvershootTarget, CPF_Transient)
  SCRIPT_PROPERTY(LargestTurn, CPF_Transient)
  SCRIPT_PROPERTY(OvershootSpeed, CPF_Transient)
  SCRIPT_PROPERTY(KettrowHUDString3, 0)
  SCRIPT_PROPERTY(KettrowHUDString4, 0)
  SCRIPT_PROPERTY(GlyphAtlas1, 0)
  SCRIPT_PROPERTY(GlyphRects1, 0)
  SCRIPT_PROPERTY(GlyphScaleX1, 0)
  SCRIPT_PROPERTY(GlyphScaleY1, 0)
  SCRIPT_PROPERTY(GlyphAtlas2, 0)
  SCRIPT_PROPERTY(GlyphRects2, 0)
  SCRIPT_PROPERTY(GlyphScaleX2, 0)
  SCRIPT_PROPERTY(GlyphScaleY2, 0)
  SCRIPT_PROPERTY(GlyphAtlas3, 0)
  SCRIPT_PROPERTY(GlyphRects3, 0)
  SCRIPT_PROPERTY(GlyphScaleX3, 0)
  SCRIPT_PROPERTY(GlyphScaleY3, 0)
  SCRIPT_PROPERTY(Substitutes, 0)
  SCRIPT_PROPERTY(ButtonizedActions, 0)
  SCRIPT_PROPERTY(ButtonizedTrainingActions, 0)
  SCRIPT_PROPERTY(ButtonizedMenuActions, 0)
  SCRIPT_PROPERTY(TrainingIcons, 0)
  SCRIPT_PROPERTY(LocalizedActions, 0)
  SCRIPT_PROPERTY(LocalizedMenuActions, 0)
END_SCRIPT_LAYOUT(AKettrowHUD)

BEGIN_SCRIPT_NATIVE_FUNCTION(AKettrowHUD, DrawCompass, -1, 0)
  SCRIPT_PARM(Canvas, 0)
  SCRIPT_PARM(Skip, 0)
END_SCRIPT_NATIVE_FUNCTION(AKettrowHUD, DrawCompass, -1)
BEGIN_SCRIPT_NATIVE_FUNCTION(AKettrowHUD, DrawTextBoundedWithButtons, -1, 0)
  SCRIPT_PARM(Canvas, 0)
  SCRIPT_PARM(Text, 0)
  SCRIPT_PARM(HJust, 0)
  SCRIPT_PARM(VJust, 0)
  SCRIPT_OUT_PARM(X, 0)
  SCRIPT_OUT_PARM(Y, 0)
  SCRIPT_OUT_PARM(XL, 0)
  SCRIPT_OUT_PARM(YL, 0)
  SCRIPT_PARM(ScaleX, 0)
  SCRIPT_PARM(ScaleY, 0)
  SCRIPT_PARM(Pass, 0)
END_SCRIPT_NATIVE_FUNCTION(AKettrowHUD, DrawTextBoundedWithButtons, -1)

FNativeEntry GzulHUDAKettrowHUDNatives[] = {
    MAP_NATIVE(AKettrowHUD, execDrawCompass)
    MAP_NATIVE(AKettrowHUD, execDrawTextBoundedWithButtons)
    {nullptr, nullptr},
};
// The package's class list in zulHUDClasses.cpp holds the lookup made here. The pair of nulls ends
// the table above, so a new native goes in before it.
IMPLEMENT_NATIVE_LOOKUP(zulHUD, AKettrowHUD)

void AKettrowHUD::execDrawCompass(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UCanvas, Canvas);
  P_GET_INT(Skip);
  // Steps past the end of the argument list in the script code. It has to follow the last argument
  // read and come before any return, or script would go on in the middle of its own call.
  P_FINISH;
  DrawCompass(Canvas, Skip);
}
IMPLEMENT_FUNCTION(AKettrowHUD, -1, execDrawCompass)

void AKettrowHUD::execDrawTextBoundedWithButtons(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UCanvas, Canvas);
  P_GET_STR(Text);
  P_GET_BYTE(HJust);
  P_GET_BYTE(VJust);
  // X, Y, XL and YL are out parameters: each read yields a pointer to the script's variable, not a
  // copy of its value.
  P_GET_FLOAT_REF(X);
  P_GET_FLOAT_REF(Y);
  P_GET_FLOAT_REF(XL);
  P_GET_FLOAT_REF(YL);
  P_GET_FLOAT(ScaleX);
  P_GET_FLOAT(ScaleY);
  P_GET_INT(Pass);
  P_FINISH;
  // The box is both input and result, so the layout works on copies. If script passes one variable
  // for two of them, they stay apart during the call and the later write wins.
  FLOAT BX = *X, BY = *Y, BW = *XL, BH = *YL;
  // Script's scale is relative to the HUD's text scale, which is multiplied in here: a ScaleX of
  // 0.5 with a TextScaleX of 2 is passed on as 1.
  DrawTextBoundedWithButtons(Canvas, *Text, HJust, VJust, BX, BY, BW, BH, ScaleX * TextScaleX, ScaleY * TextScaleY,
                             Pass);
  *X = BX;
  *Y = BY;
  *XL = BW;
  *YL = BH;
}
IMPLEMENT_FUNCTION(AKettrowHUD, -1, execDrawTextBoundedWithButtons)
