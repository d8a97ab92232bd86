// The game HUD base and its icons: registration, script tables, the ring arc
// and the two clock pies.
#include "zulBase/zulHUD.h"

#include <cmath>

#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/CanvasUtil.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/Material.h"
#include "zulBase/zulBeacons.h"

// Draws textured triangle fans into the canvas batcher for script and registers the HUD classes,
// their script properties and their natives. Each exec thunk unpacks script arguments and calls
// the drawing method of the same name. That method checks its input, has FFan::Begin prepare the
// material and texture size, and then emits triangles around a centre point. The two clocks share
// FFan::Pie, while the ring arc builds its own rim because it mirrors its texture. Begin has to
// succeed before anything else in FFan is used, since the canvas pointer and the texel divisors
// come from it.
IMPLEMENT_CLASS(AzulBaseVictoryCondition)
IMPLEMENT_CLASS(AInWorldIcon)
IMPLEMENT_CLASS(AInWorldAttachTarget)
IMPLEMENT_CLASS(AInWorldTurretIcon)
IMPLEMENT_CLASS(AInWorldUnitIcon)
IMPLEMENT_CLASS(AHUDClockIcon)
IMPLEMENT_CLASS(AzulHUD)

BEGIN_SCRIPT_STRUCT(FHUDLocalizedMessage, "HUDLocalizedMessage")
  SCRIPT_PROPERTY(Message, 0)
  SCRIPT_PROPERTY(EndOfLife, 0)
  SCRIPT_PROPERTY(DrawColor, 0)
END_SCRIPT_STRUCT(FHUDLocalizedMessage)
SCRIPT_STRUCT_HOME(FHUDLocalizedMessage, AzulHUD)

BEGIN_SCRIPT_STRUCT(FSubTitleMessage, "SubTitleMessage")
  SCRIPT_PROPERTY(SubTitle, 0)
  SCRIPT_PROPERTY(EndOfLife, 0)
END_SCRIPT_STRUCT(FSubTitleMessage)
SCRIPT_STRUCT_HOME(FSubTitleMessage, AzulHUD)

SCRIPT_LAYOUT_EMPTY(AzulBaseVictoryCondition)
BEGIN_SCRIPT_LAYOUT(AInWorldIcon)
  SCRIPT_PROPERTY(AttachedIcons, 0)
END_SCRIPT_LAYOUT(AInWorldIcon)
SCRIPT_LAYOUT_EMPTY(AInWorldAttachTarget)
SCRIPT_LAYOUT_EMPTY(AInWorldTurretIcon)
BEGIN_SCRIPT_LAYOUT(AInWorldUnitIcon)
  SCRIPT_PROPERTY(UnitClockColor, 0)
END_SCRIPT_LAYOUT(AInWorldUnitIcon)
BEGIN_SCRIPT_LAYOUT(AHUDClockIcon)
  SCRIPT_PROPERTY(ClockColor, 0)
END_SCRIPT_LAYOUT(AHUDClockIcon)

BEGIN_SCRIPT_LAYOUT(AzulHUD)
  SCRIPT_PROPERTY(ViewerPawn, 0)
  SCRIPT_PROPERTY(LabelFont, 0)
  SCRIPT_PROPERTY(CounterFont, 0)
  SCRIPT_PROPERTY(LocalizedMessages, CPF_Transient)
  SCRIPT_PROPERTY(SubTitles, CPF_Transient)
  SCRIPT_PROPERTY(zulHUDString1, 0)
  SCRIPT_PROPERTY(zulHUDString2, 0)
  SCRIPT_PROPERTY(CompassX, 0)
  SCRIPT_PROPERTY(CompassY, 0)
  SCRIPT_PROPERTY(CompassXUniform, 0)
  SCRIPT_PROPERTY(CompassYUniform, 0)
  SCRIPT_PROPERTY(MarkerCentreX, 0)
  SCRIPT_PROPERTY(MarkerCentreY, 0)
  SCRIPT_PROPERTY(MarkerWidth, 0)
  SCRIPT_PROPERTY(MarkerHeight, 0)
  SCRIPT_PROPERTY(CompassBeacons, 0)
  SCRIPT_PROPERTY(WaypointRefreshTime, CPF_Transient)
  SCRIPT_PROPERTY(ClosestWaypoints, CPF_Transient)
  SCRIPT_PROPERTY(InWorldIcons, 0)
  SCRIPT_BOOL(zulHUDFlags, bThrottleMarkers, ThisClass::bThrottleMarkers, 0)
  SCRIPT_PROPERTY(LastCompassTime, CPF_Transient)
  SCRIPT_PROPERTY(CompassYaw, CPF_Transient)
  SCRIPT_PROPERTY(zulHUDString3, 0)
  SCRIPT_PROPERTY(zulHUDString4, 0)
  SCRIPT_PROPERTY(VictoryConditions, 0)
END_SCRIPT_LAYOUT(AzulHUD)

BEGIN_SCRIPT_NATIVE_FUNCTION(AzulHUD, RenderArc, -1, 0)
  SCRIPT_PARM(Mat, 0)
  SCRIPT_PARM(U, 0)
  SCRIPT_PARM(V, 0)
  SCRIPT_PARM(UL, 0)
  SCRIPT_PARM(VL, 0)
  SCRIPT_PARM(Centre, 0)
  SCRIPT_PARM(Radius, 0)
  SCRIPT_PARM(Segments, 0)
  SCRIPT_PARM(Yaw, 0)
  SCRIPT_PARM(Fraction, 0)
  SCRIPT_PARM(Color, 0)
  SCRIPT_PARM(HUD, 0)
  SCRIPT_PARM(Canvas, 0)
END_SCRIPT_NATIVE_FUNCTION(AzulHUD, RenderArc, -1)

BEGIN_SCRIPT_NATIVE_FUNCTION(AHUDClockIcon, RenderClock, -1, 0)
  SCRIPT_PARM(Mat, 0)
  SCRIPT_PARM(U, 0)
  SCRIPT_PARM(V, 0)
  SCRIPT_PARM(UL, 0)
  SCRIPT_PARM(VL, 0)
  SCRIPT_PARM(Centre, 0)
  SCRIPT_PARM(Radius, 0)
  SCRIPT_PARM(Segments, 0)
  SCRIPT_PARM(Fraction, 0)
  SCRIPT_PARM(HUD, 0)
  SCRIPT_PARM(Canvas, 0)
END_SCRIPT_NATIVE_FUNCTION(AHUDClockIcon, RenderClock, -1)

BEGIN_SCRIPT_NATIVE_FUNCTION(AInWorldUnitIcon, RenderClock, -1, 0)
  SCRIPT_PARM(Mat, 0)
  SCRIPT_PARM(U, 0)
  SCRIPT_PARM(V, 0)
  SCRIPT_PARM(UL, 0)
  SCRIPT_PARM(VL, 0)
  SCRIPT_PARM(WorldLocation, 0)
  SCRIPT_PARM(Radius, 0)
  SCRIPT_PARM(Percent, 0)
  SCRIPT_PARM(Canvas, 0)
END_SCRIPT_NATIVE_FUNCTION(AInWorldUnitIcon, RenderClock, -1)

FNativeEntry GzulBaseAzulHUDNatives[] = {
    MAP_NATIVE(AzulHUD, execRenderArc)
    {nullptr, nullptr},
};
// The null pair is the only end mark of the table above, which the header declares without a size,
// so a new native goes before it.
IMPLEMENT_NATIVE_LOOKUP(zulBase, AzulHUD)
FNativeEntry GzulBaseAHUDClockIconNatives[] = {
    MAP_NATIVE(AHUDClockIcon, execRenderClock)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulBase, AHUDClockIcon)
FNativeEntry GzulBaseAInWorldUnitIconNatives[] = {
    MAP_NATIVE(AInWorldUnitIcon, execRenderClock)
    {nullptr, nullptr},
};
IMPLEMENT_NATIVE_LOOKUP(zulBase, AInWorldUnitIcon)

FLOAT HUDIconScaleX(const AHUD* HUD) {
  // HUD is read without a test, so callers check it for null first, as RenderArc and the HUD clock
  // do.
  return (HUD->HUDFlags & AHUD::bUniformIconScale) ? HUD->IconScale : HUD->IconScaleX;
}
FLOAT HUDIconScaleY(const AHUD* HUD) {
  return (HUD->HUDFlags & AHUD::bUniformIconScale) ? HUD->IconScale : HUD->IconScaleY;
}

namespace {

// FullTurn is exactly twice HalfTurn as a float, so a clock fraction of 1 gives a total equal to
// Pie's cap and loses nothing to it.
constexpr FLOAT HalfTurn = 3.1415927f;  // radians
constexpr FLOAT FullTurn = 6.2831855f;

// A fan's material as the canvas draws tiles, and its texture size.
struct FFan {
  // Borrowed from the caller for one draw; Begin fills it in and Triangle reads it unchecked.
  UCanvas* Canvas = nullptr;
  UMaterial* Drawn = nullptr;
  FLOAT USize = 1.f;
  FLOAT VSize = 1.f;

  // False (nothing to draw) without the canvas, its batcher or final blend,
  // the material or the built-in screen-effect material.
  bool Begin(UCanvas* InCanvas, UMaterial* Mat) {
    Canvas = InCanvas;
    // The canvas is tested first because the next two tests read through it.
    if (!Canvas || !Canvas->CanvasUtil || !Canvas->FinalBlend || !Mat ||
        !FBuiltInShaders::GetScreenEffect_BasicMaterial())
      return false;
    // Sizes come from the material PrepareTile returns, not from Mat, because that is the one the
    // triangles are drawn with and the texture coordinates must fit it.
    Drawn = Canvas->PrepareTile(Mat);
    if (!Drawn)
      return false;
    // A material without a size counts as one texel, so no coordinate divides by 0.
    const INT U = Drawn->MaterialUSize(), V = Drawn->MaterialVSize();
    USize = U > 0 ? FLOAT(U) : 1.f;
    VSize = V > 0 ? FLOAT(V) : 1.f;
    return true;
  }
  // Each triangle is a primitive of its own: begin, three vertices, then a count of one. The count
  // must match the vertices added.
  void Triangle(const FCanvasVertex& A, const FCanvasVertex& B, const FCanvasVertex& C) {
    FCanvasUtil* Util = Canvas->CanvasUtil;
    Util->BeginPrimitive(PT_TriangleList, Drawn);
    Util->AddVertex(A);
    Util->AddVertex(B);
    Util->AddVertex(C);
    Util->AddPrimitives(1);
  }
  // A pie of Total radians from the top, counter-clockwise, in Step steps,
  // around Centre; the offsets scale by RadiusX and RadiusY. A pie covers one
  // turn at most and takes at most MaxPieSteps steps: a script's fraction of
  // infinity or millions of turns (where a step no longer lowers what is
  // left) would never end, and millions of segments would emit billions of
  // triangles. A total that is no number draws nothing.
  static constexpr FLOAT MaxPieSteps = 1024.f;
  // Screen Y grows downward, so angle 0 lies at (0, -Radius), the top, and the negated sine
  // carries growing angles to the left. For example, Total 1.885 (0.3 of a turn) with Step 0.785
  // (8 segments) gives slices of 0.785, 0.785 and 0.314.
  void Pie(const FVector& Centre, FLOAT Radius, FLOAT RadiusX, FLOAT RadiusY, FLOAT Total, FLOAT Step, FLOAT U,
           FLOAT V, FLOAT UL, FLOAT VL, FColor Color) {
    // Written as a negated comparison so that a NaN total is turned away together with zero and
    // negative ones.
    if (!(Total > 0.f))
      return;
    Total = Min(Total, FullTurn);
    // Raising the step is what bounds the loop: a request for 5000 segments is drawn with the step
    // of 1024.
    Step = Max(Step, FullTurn / MaxPieSteps);
    const FCanvasVertex Middle(Centre, Color, U / USize, V / VSize);
    FLOAT A = 0.f;
    while (Total > 0.f) {
      // The last slice is cut to what is left, so the pie ends at its total and not at the next
      // whole step.
      const FLOAT D = Min(Total, Step);
      const FVector P1(-Radius * std::sin(A) * RadiusX, -Radius * std::cos(A) * RadiusY, 0.f);
      const FVector P2(-Radius * std::sin(A + D) * RadiusX, -Radius * std::cos(A + D) * RadiusY, 0.f);
      // Every slice maps the same texture triangle: the centre at (U, V) and the rim at the right
      // edge, from V to V + VL. The image therefore repeats per slice and does not stretch over
      // the pie.
      Triangle(Middle, FCanvasVertex(Centre + P1, Color, (U + UL) / USize, V / VSize),
               FCanvasVertex(Centre + P2, Color, (U + UL) / USize, (V + VL) / VSize));
      // Subtracting the full step, even after a shortened slice, takes the remainder to zero or
      // below and ends the loop.
      Total -= Step;
      A += Step;
    }
  }
};

}  // namespace

// Draws the arc as triangles from Centre to the rim, walking clockwise from Middle - Half to
// Middle + Half. With Fraction 0.25 and 10 segments the arc is 1.571 radians and the step 0.628,
// so the slices are 0.628, 0.628 and 0.314.
void AzulHUD::RenderArc(UMaterial* Mat, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL, const FVector& Centre, FLOAT Radius,
                        INT Segments, INT Yaw, FLOAT Fraction, FColor Color, AHUD* HUD, UCanvas* Canvas) {
  // No segments would make the step infinite (or the loop endless).
  FFan Fan;
  // Begin runs last, so the canvas is not asked to prepare a tile for a call that is refused
  // anyway.
  if (Segments <= 0 || !HUD || !Fan.Begin(Canvas, Mat))
    return;
  const FLOAT ScaleX = HUDIconScaleX(HUD), ScaleY = HUDIconScaleY(HUD);
  // The factor is a full turn divided by 65536, so a Yaw of 16384 becomes 1.571 radians and points
  // right.
  const FLOAT Middle = FLOAT(Yaw) * 9.5875262e-05f;
  // Half the arc's width, which works out as pi times Fraction: 0.25 gives 0.785 to either side of
  // Middle.
  const FLOAT Half = 2.f * (HalfTurn * (Fraction * 0.5f));
  const FLOAT End = Middle + Half;
  const FLOAT Step = FullTurn / FLOAT(Segments);
  // The shared centre vertex takes the texel at the lower left corner of the quarter image, where
  // the unsigned rim offsets start.
  const FCanvasVertex First(Centre, Color, U / Fan.USize, (V + VL) / Fan.VSize);
  // Position and texture use the same offset, but only the position is scaled, so Radius counts
  // texels. At angle 0 with Radius 64 the vertex samples (U, V + VL - 64) whatever the icon scale.
  // The absolute values fold the other three quadrants onto the one image.
  auto Rim = [&](FLOAT Angle) {
    const FLOAT X = Radius * std::sin(Angle), Y = -Radius * std::cos(Angle);
    return FCanvasVertex(Centre + FVector(X * ScaleX, Y * ScaleY, 0.f), Color, (U + std::fabs(X)) / Fan.USize,
                         (V + VL - std::fabs(Y)) / Fan.VSize);
  };
  for (FLOAT A = Middle - Half; A < End;) {
    const FLOAT D = Min(End - A, Step);
    // Only the angle handed to Rim is wrapped, by one turn at most. A itself must keep growing
    // toward End, or the loop condition would fail.
    FLOAT T = A;
    if (T < 0.f)
      T += FullTurn;
    else if (T > FullTurn)
      T -= FullTurn;
    Fan.Triangle(First, Rim(T), Rim(T + D));
    // A step too small to move A any more ends the arc.
    if (A + D <= A)
      break;
    A += D;
  }
}

// Arguments are read off the script stack in the order of the SCRIPT_PARM list. Each read advances
// the stack, so changing one order without the other misreads everything after it.
void AzulHUD::execRenderArc(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UMaterial, Mat);
  P_GET_FLOAT(U);
  P_GET_FLOAT(V);
  P_GET_FLOAT(UL);
  P_GET_FLOAT(VL);
  P_GET_STRUCT(FVector, Centre);
  P_GET_FLOAT(Radius);
  P_GET_INT(Segments);
  P_GET_INT(Yaw);
  P_GET_FLOAT(Fraction);
  P_GET_STRUCT(FColor, Color);
  P_GET_OBJECT(AHUD, HUD);
  P_GET_OBJECT(UCanvas, Canvas);
  P_FINISH;
  RenderArc(Mat, U, V, UL, VL, Centre, Radius, Segments, Yaw, Fraction, Color, HUD, Canvas);
}
IMPLEMENT_FUNCTION(AzulHUD, -1, execRenderArc)

void AHUDClockIcon::RenderClock(UMaterial* Mat, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL, const FVector& Centre,
                                FLOAT Radius, INT Segments, FLOAT Fraction, AHUD* HUD, UCanvas* Canvas) {
  FFan Fan;
  if (Segments <= 0 || !HUD || !Fan.Begin(Canvas, Mat))
    return;
  const bool bUniform = (HUD->HUDFlags & AHUD::bUniformIconScale) != 0;
  // The canvas size is added after scaling, so negative offsets lead inward: Centre.X of -100 at
  // scale 0.5 on a canvas 1280 wide lands at 1230.
  const FVector Middle(Centre.X * HUDIconScaleX(HUD) + FLOAT(Canvas->CanvasWidth),
                       Centre.Y * HUDIconScaleY(HUD) + FLOAT(Canvas->CanvasHeight), 0.f);
  // A uniform scale uses one factor on both axes and keeps the pie round; otherwise each axis has
  // its own scale and the pie may become an ellipse. Radius 100 at a uniform scale of 0.5 gives 24
  // pixels.
  const FLOAT RadiusX = bUniform ? 0.48f * HUD->IconScale : 0.55f * HUD->IconScaleX;
  const FLOAT RadiusY = bUniform ? 0.48f * HUD->IconScale : 0.55f * HUD->IconScaleY;
  Fan.Pie(Middle, Radius, RadiusX, RadiusY, 2.f * (HalfTurn * Fraction), FullTurn / FLOAT(Segments), U, V, UL, VL,
          ClockColor);
}

void AHUDClockIcon::execRenderClock(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UMaterial, Mat);
  P_GET_FLOAT(U);
  P_GET_FLOAT(V);
  P_GET_FLOAT(UL);
  P_GET_FLOAT(VL);
  P_GET_STRUCT(FVector, Centre);
  P_GET_FLOAT(Radius);
  P_GET_INT(Segments);
  P_GET_FLOAT(Fraction);
  P_GET_OBJECT(AHUD, HUD);
  P_GET_OBJECT(UCanvas, Canvas);
  P_FINISH;
  RenderClock(Mat, U, V, UL, VL, Centre, Radius, Segments, Fraction, HUD, Canvas);
}
IMPLEMENT_FUNCTION(AHUDClockIcon, -1, execRenderClock)

void AInWorldUnitIcon::RenderClock(UMaterial* Mat, FLOAT U, FLOAT V, FLOAT UL, FLOAT VL, const FVector& WorldLocation,
                                   FLOAT Radius, FLOAT Percent, UCanvas* Canvas) {
  FVector Point;
  FFan Fan;
  // Begin comes after the projection, so a point that is off the view costs no tile setup. A
  // projected Z of 1 or more draws nothing.
  if (!Canvas || !Canvas->ProjectThroughPlayer(WorldLocation, Point) || Point.Z >= 1.f || !Fan.Begin(Canvas, Mat))
    return;
  // Percent 30 leaves 0.7 of a turn, 4.398 radians, drawn as eleven full steps and a short one. At
  // 100 or above the total is not positive and Pie draws nothing; below 0 Pie caps it at one turn.
  Fan.Pie(FVector(Point.X, Point.Y, 0.f), Radius, 1.f, 1.f, 2.f * (HalfTurn * (1.f - Percent / 100.f)), HalfTurn / 8.f, U, V, UL,
          VL, UnitClockColor);
}

void AInWorldUnitIcon::execRenderClock(FFrame& Stack, RESULT_DECL) {
  P_GET_OBJECT(UMaterial, Mat);
  P_GET_FLOAT(U);
  P_GET_FLOAT(V);
  P_GET_FLOAT(UL);
  P_GET_FLOAT(VL);
  P_GET_STRUCT(FVector, WorldLocation);
  P_GET_FLOAT(Radius);
  P_GET_FLOAT(Percent);
  P_GET_OBJECT(UCanvas, Canvas);
  P_FINISH;
  RenderClock(Mat, U, V, UL, VL, WorldLocation, Radius, Percent, Canvas);
}
IMPLEMENT_FUNCTION(AInWorldUnitIcon, -1, execRenderClock)
