// The title bar with its docking, the splitter with its draggable bar, the
// slider and the progress bar.
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Core/Script/Frame.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Render/Material.h"
#include "GUI/GUIController.h"
#include "GUI/GUINames.h"
#include "GUI/GUIStyles.h"
#include "GUI/GUIWidgets.h"

// UGUITitleBar

// The widgets' drawing raises script (the style's delegates and the fonts'
// events, OnPreDraw, OnDrawPre), which may change their references: each
// takes its style (and the parts it uses) once, at the start.

void UGUITitleBar::PreDraw(UCanvas* Canvas) {
  UGUIStyles* const S = Style;
  if (!S) {
    // A bar without a style only refreshes its bounds: the base PreDraw and the docking below are
    // both skipped, so a docked component keeps its place.
    UpdateBounds();
    return;
  }
  // The height comes from a fixed sample string, not from Caption, so it stays the same whatever
  // the title says. With top and bottom borders of 4 and a text height of 16 the bar becomes 24
  // high. It is set before the base PreDraw so that the base already works with the new height.
  if (TitleFlags & bSizeToText) {
    INT XL = 0, YL = 0;
    S->TextSize(Canvas, MS_Normal, "QWz,1", XL, YL);
    SetHeight((FLOAT)S->BorderOffsets[1] + (FLOAT)S->BorderOffsets[3] + (FLOAT)YL);
  }
  UGUIComponent::PreDraw(Canvas);
  // Read after the base PreDraw, whose script may change DockedTo, and held in a local for the
  // calls below.
  UGUIComponent* const Docked = DockedTo;
  if (!Docked)
    return;
  if (TitleFlags & bDockTopOnly) {
    Docked->SetTop(ActualTop() + Docked->ActualHeight() - 3.f);
  } else {
    // The docked component is inset by the style's left and right borders: under a bar 300 wide
    // with borders of 5 it is 290 wide. Its top then goes 2 units above the bar's bottom edge, so
    // the two overlap.
    Docked->SetLeft(ActualLeft() + (FLOAT)S->BorderOffsets[0]);
    Docked->SetWidth(ActualWidth() - ((FLOAT)S->BorderOffsets[0] + (FLOAT)S->BorderOffsets[2]));
    Docked->SetTop(ActualTop() + ActualHeight() - 2.f);
  }
}

void UGUITitleBar::Draw(UCanvas* Canvas) {
  UGUIStyles* const S = Style;
  if (!S)
    return;
  UGUIComponent::Draw(Canvas);
  const FLOAT L = ActualLeft(), T = ActualTop(), W = ActualWidth(), H = ActualHeight();
  S->Draw(Canvas, MS_Normal, L, T, W, H);
  // The box is drawn in the normal state and the caption in the hover state; neither follows
  // MenuState.
  S->DrawText(Canvas, MS_Hover, L + (FLOAT)S->BorderOffsets[0], T, W, H, TextAlign, Caption, 0, 0, 0);
}

// UGUISplitter

void UGUISplitter::SplitterUpdatePositions() {
  // Both panels must exist before either is placed, so a splitter with one control leaves that
  // control's size alone.
  if (!(ComponentFlags & bVisible) || Controls.Num() < 2 || !Controls(0) || !Controls(1))
    return;
  const FLOAT W = ActualWidth(), H = ActualHeight(), S = SplitAreaSize;
  if (SplitOrientation == 0) {
    // The bar's thickness is taken off before the split is applied. With H 210, a bar of 10 and a
    // position of 0.5, the first panel is 100 high and the second is 100 high from offset 110.
    // SplitBarRect uses the same formula for the gap between them, so change the two together.
    const FLOAT A = SplitPosition * (H - S);
    Controls(0)->SetDims(W, A, 0.f, 0.f);
    Controls(1)->SetDims(W, H - A - S, 0.f, A + S);
  } else if (SplitOrientation == 1) {
    const FLOAT A = SplitPosition * (W - S);
    Controls(0)->SetDims(A, H, 0.f, 0.f);
    Controls(1)->SetDims(W - A - S, H, A + S, 0.f);
  }
}

UBOOL UGUISplitter::SplitBarRect(FLOAT& X, FLOAT& Y, FLOAT& W, FLOAT& H) {
  // The four outputs are written even when the answer is 0, and then hold the whole splitter's
  // rectangle; use them as the bar's only when the answer is 1.
  X = ActualLeft();
  Y = ActualTop();
  W = ActualWidth();
  H = ActualHeight();
  if (SplitOrientation == 0) {
    Y += SplitPosition * (H - SplitAreaSize);
    H = SplitAreaSize;
    return 1;
  }
  if (SplitOrientation == 1) {
    X += SplitPosition * (W - SplitAreaSize);
    W = SplitAreaSize;
    return 1;
  }
  return 0;
}

namespace {

// Whether the pointer lies on the splitter's bar, edges included.
UBOOL PointerOnBar(UGUISplitter* Splitter) {
  FLOAT X, Y, W, H;
  // X to H are unset if the first test fails, so nothing may read them before this return.
  if (!Splitter->Controller || !Splitter->SplitBarRect(X, Y, W, H))
    return 0;
  const FLOAT MX = Splitter->Controller->MouseX, MY = Splitter->Controller->MouseY;
  return MX >= X && MX <= X + W && MY >= Y && MY <= Y + H;
}

}  // namespace

void UGUISplitter::PreDraw(UCanvas* Canvas) {
  UGUIMultiComponent::PreDraw(Canvas);
  // Placing the panels here makes a SplitPosition or size that changed since the last pass take
  // effect without a separate call.
  SplitterUpdatePositions();
}

void UGUISplitter::Draw(UCanvas* Canvas) {
  if (!(ComponentFlags & bVisible) || !Style)
    return;
  // The panels without the style's box: the style draws only the bar.
  UGUIStyles* const Kept = Style;
  // Style is empty only during the base Draw and must be put back right after it, since the next
  // calls and later frames rely on it. A style that script sets on the splitter meanwhile is
  // overwritten.
  Style = nullptr;
  UGUIMultiComponent::Draw(Canvas);
  Style = Kept;
  UGUIComponent::Draw(Canvas);
  FLOAT X, Y, W, H;
  if ((SplitterFlags & bDrawSplitter) && SplitBarRect(X, Y, W, H))
    Kept->Draw(Canvas, MenuState, X, Y, W, H);
}

UBOOL UGUISplitter::MouseHover() {
  if (SplitterFlags & bFixedSplitter)
    CursorIndex = 0;
  else
    CursorIndex = PointerOnBar(this) ? (SplitOrientation == 0 ? 3 : 5) : 0;
  return 0;
}

UBOOL UGUISplitter::MousePressed(UBOOL IsRepeat) {
  // Answering 1 here means the press is not passed on to the base class.
  if (!Controller || SplitOrientation > 1)
    return 1;
  // Only a fresh press on a movable bar starts a drag. MouseMove moves the bar only while
  // MenuState is MS_Pressed, hence the state change along with the capture flag.
  if (!IsRepeat && !(SplitterFlags & bFixedSplitter) && PointerOnBar(this)) {
    eventMenuStateChange(MS_Pressed);
    DelegateOnMousePressed(IsRepeat);
    PlayClickSound();
    ComponentFlags |= bMouseCapture;
    return 1;
  }
  // Further presses during a drag are consumed here, so they do not reach the base class.
  if (ComponentFlags & bMouseCapture)
    return 1;
  return UGUIMultiComponent::MousePressed(IsRepeat);
}

UBOOL UGUISplitter::MouseReleased() {
  ComponentFlags &= ~bMouseCapture;
  return UGUIMultiComponent::MouseReleased();
}

UBOOL UGUISplitter::MouseMove(INT XDelta, INT YDelta) {
  UGUIComponent::MouseMove(XDelta, YDelta);
  if (!Controller)
    return 1;
  // A drag whose pressed state was lost without a release ends here, and the bar stops following
  // the pointer.
  if (MenuState != MS_Pressed) {
    ComponentFlags &= ~bMouseCapture;
    return 0;
  }
  // A splitter without extent along its split keeps its position rather
  // than dividing by zero.
  if (SplitOrientation == 0) {
    // The position is the pointer's share of the full height: with the top at 100, a height of 200
    // and the pointer at 150 it becomes 0.25. A pointer beyond either end gives 0 or 1.
    const FLOAT H = ActualHeight();
    if (H != 0.f)
      SplitPosition = Clamp((Controller->MouseY - ActualTop()) / H, 0.f, 1.f);
  } else if (SplitOrientation == 1) {
    const FLOAT W = ActualWidth();
    if (W != 0.f)
      SplitPosition = Clamp((Controller->MouseX - ActualLeft()) / W, 0.f, 1.f);
  }
  // The limits count only when both are above 0; a MinPosition of 0 switches off MaxPosition too.
  if (MaxPosition > 0.f && MinPosition > 0.f)
    SplitPosition = Clamp(SplitPosition, MinPosition, MaxPosition);
  // The panels follow the pointer at once instead of waiting for the next PreDraw.
  SplitterUpdatePositions();
  return 0;
}

// UGUISlider

FString UGUISlider::delegateOnDrawCaption() {
  UGUISlider_eventOnDrawCaption_Parms Parms;
  // The script handler's answer arrives in Parms.ReturnValue.
  ProcessDelegate(GUI_OnDrawCaption, &OnDrawCaption, &Parms);
  return Parms.ReturnValue;
}

void UGUISlider::Draw(UCanvas* Canvas) {
  UGUIStyles* const S = Style;
  if (!S || !(ComponentFlags & bVisible) || (MinValue == 0.f && MaxValue == 0.f))
    return;
  UGUIComponent::Draw(Canvas);
  const FLOAT L = ActualLeft(), T = ActualTop(), W = ActualWidth(), H = ActualHeight();
  // The thumb is 2.5% of the canvas width, 16 on a canvas of 640, whatever the slider's own width.
  // The track is inset by half a thumb at each end, so the thumb's centre meets the track's ends
  // at MinValue and MaxValue.
  const FLOAT TW = 0.025f * (FLOAT)Canvas->CanvasWidth;
  S->Draw(Canvas, MS_Normal, L + TW / 2.f, T + H * 0.25f, W - TW, H * 0.5f);
  // An empty range puts the thumb at the track's start instead of dividing
  // by zero.
  const FLOAT F = MaxValue != MinValue ? (Value - MinValue) / (MaxValue - MinValue) : 0.f;
  // The thumb travels W - TW, not W, so it stays inside at full value: with W 216, TW 16 and a
  // value a quarter into the range it starts at L + 50.
  S->Draw(Canvas, MenuState, L + F * (W - TW), T, TW, H);
  UGUIStyles* const Caption = CaptionStyle;
  if (!Caption)
    return;
  // Only the sample's height YL is used. The caption is drawn below the slider, starting at its
  // bottom edge, so it lies outside the slider's own height.
  INT XL = 0, YL = 0;
  Caption->TextSize(Canvas, MS_Normal, "WQ,", XL, YL);
  const FString Text = delegateOnDrawCaption();
  Caption->DrawText(Canvas, MS_Normal, L, T + H, W, (FLOAT)YL, 1, Text, 0, 0, 0);
}

// UGUIProgressBar

void UGUIProgressBar::Draw(UCanvas* Canvas) {
  if (!(ComponentFlags & bVisible))
    return;
  UGUIComponent::Draw(Canvas);
  FLOAT X = ActualLeft(), Y = ActualTop(), W = ActualWidth(), H = ActualHeight();
  const FLOAT ResScale = Controller ? Controller->ResScale : 1.f;
  const FLOAT ResScaleY = Controller ? Controller->ResScaleY : 1.f;
  if (CaptionWidth > 0.f && W > 0.f) {
    // A CaptionWidth below 1 is a share of the bar, from 1 up it is a width in canvas units: on a
    // bar of 200, 0.25 reserves 50 and 80 reserves 80. A width above the bar's is cut to it, which
    // leaves no room for the value or the graphics.
    const FLOAT CW = Min(CaptionWidth < 1.f ? CaptionWidth * W : CaptionWidth, W);
    // Without its menu font the caption has no scales and is not drawn; its
    // area stays reserved.
    if (UGUIFont* Font = Controller ? Controller->eventGetMenuFont(FontName) : nullptr) {
      Canvas->Font = Font->eventGetFont(Canvas->CanvasWidth);
      Canvas->DrawTextJustified(CaptionAlign, X, Y, X + CW, Y + H, ResScale * Font->FontScaleX,
                                ResScaleY * Font->FontScaleY, "%s", *Caption);
    }
    X += CW;
    W -= CW;
  }
  const UBOOL bHigh = (BarFlags & bShowHigh) != 0, bValue = (BarFlags & bShowValue) != 0;
  if ((bHigh || bValue) && ValueRightWidth > 0.f && W > 0.f) {
    // The same share-or-width rule, applied to what the caption left: of a remaining 150, 0.2
    // reserves 30 at the right end.
    const FLOAT VW = Min(ValueRightWidth < 1.f ? ValueRightWidth * W : ValueRightWidth, W);
    const FString Text = bHigh && bValue ? FString::Printf("%0.0f/%0.0f", Value, High)
                                         : FString::Printf("%0.0f", bValue ? Value : High);
    Canvas->DrawTextJustified(ValueRightAlign, X + W - VW, Y, X + W, Y + H, ResScale, ResScaleY, "%s", *Text);
    W -= VW;
  }
  // Half the margin goes on each side; a bar no wider than the margin is left as it is.
  if (W > GraphicMargin) {
    X += GraphicMargin / 2.f;
    W -= GraphicMargin;
  }
  Canvas->DrawColor = FColor(255, 255, 255, 255);
  if (W > 0.f && BarBack)
    Canvas->DrawTileStretched(BarBack, X, Y, W, H);
  // A High of 0 or less has no fill rather than dividing by it.
  if (W > 0.f && BarTop && Value > Low && High > 0.f) {
    // The fill's width is the bar's times Value / High: 25 of 100 on a width of 200 fills 50. Low
    // only decides whether there is a fill.
    Canvas->DrawStyle = 1;
    Canvas->DrawColor = BarColor;
    Canvas->DrawTileStretched(BarTop, X, Y, W * Value / High, H);
  }
}

// Script tables and natives.

BEGIN_SCRIPT_LAYOUT(UGUITitleBar)
  SCRIPT_PROPERTY(Caption, 0)
  SCRIPT_PROPERTY(TextAlign, 0)
  SCRIPT_PROPERTY(DockedTo, 0)
  SCRIPT_BOOL(TitleFlags, bDockTopOnly, ThisClass::bDockTopOnly, 0)
  SCRIPT_BOOL(TitleFlags, bSizeToText, ThisClass::bSizeToText, 0)
END_SCRIPT_LAYOUT(UGUITitleBar)

BEGIN_SCRIPT_LAYOUT(UGUISplitter)
  SCRIPT_PROPERTY(SplitOrientation, 0)
  SCRIPT_PROPERTY(SplitPosition, 0)
  SCRIPT_BOOL(SplitterFlags, bFixedSplitter, ThisClass::bFixedSplitter, 0)
  SCRIPT_BOOL(SplitterFlags, bDrawSplitter, ThisClass::bDrawSplitter, 0)
  SCRIPT_PROPERTY(SplitAreaSize, 0)
  SCRIPT_PROPERTY(SplitterScriptTextA, 0)
  SCRIPT_PROPERTY(SplitterScriptTextB, 0)
  SCRIPT_PROPERTY(SplitterScriptWords, 0)
  SCRIPT_PROPERTY(MinPosition, 0)
  SCRIPT_PROPERTY(MaxPosition, 0)
END_SCRIPT_LAYOUT(UGUISplitter)

BEGIN_SCRIPT_LAYOUT(UGUISlider)
  SCRIPT_PROPERTY(MinValue, 0)
  SCRIPT_PROPERTY(MaxValue, 0)
  SCRIPT_PROPERTY(SliderScriptText, 0)
  SCRIPT_PROPERTY(Value, 0)
  SCRIPT_PROPERTY(SliderScriptWord, 0)
  SCRIPT_PROPERTY(CaptionStyle, 0)
  SCRIPT_PROPERTY(SliderScriptWord2, 0)
  SCRIPT_PROPERTY_NAMED(OnDrawCaption, "__OnDrawCaption__Delegate", 0)
END_SCRIPT_LAYOUT(UGUISlider)

BEGIN_SCRIPT_EVENT(UGUISlider, OnDrawCaption, FUNC_Delegate)
  SCRIPT_RETURN(ReturnValue)
END_SCRIPT_EVENT(UGUISlider, OnDrawCaption)

BEGIN_SCRIPT_LAYOUT(UGUIProgressBar)
  SCRIPT_PROPERTY(BarBack, 0)
  SCRIPT_PROPERTY(BarTop, 0)
  SCRIPT_PROPERTY(BarColor, 0)
  SCRIPT_PROPERTY(Low, 0)
  SCRIPT_PROPERTY(High, 0)
  SCRIPT_PROPERTY(Value, 0)
  SCRIPT_PROPERTY(CaptionWidth, 0)
  SCRIPT_PROPERTY(CaptionAlign, 0)
  SCRIPT_PROPERTY(ValueRightAlign, 0)
  SCRIPT_PROPERTY(Caption, 0)
  SCRIPT_PROPERTY(FontName, 0)
  SCRIPT_PROPERTY(BarScriptText, 0)
  SCRIPT_PROPERTY(GraphicMargin, 0)
  SCRIPT_PROPERTY(ValueRightWidth, 0)
  SCRIPT_BOOL(BarFlags, bBarScriptFlag, ThisClass::bBarScriptFlag, 0)
  SCRIPT_BOOL(BarFlags, bShowHigh, ThisClass::bShowHigh, 0)
  SCRIPT_BOOL(BarFlags, bShowValue, ThisClass::bShowValue, 0)
END_SCRIPT_LAYOUT(UGUIProgressBar)

SCRIPT_NATIVE_FUNCTION_NO_PARMS(UGUISplitter, SplitterUpdatePositions, -1, 0)
void UGUISplitter::execSplitterUpdatePositions(FFrame& Stack, RESULT_DECL) {
  // Even without parameters the script code must be moved past the call's end marker, or the frame
  // would go on from the wrong place.
  P_FINISH;
  SplitterUpdatePositions();
}
// The index of -1 means no fixed native number, so the function is found by name through the table
// below.
IMPLEMENT_FUNCTION(UGUISplitter, -1, execSplitterUpdatePositions)

FNativeEntry GGUIUGUISplitterNatives[] = {
    MAP_NATIVE(UGUISplitter, execSplitterUpdatePositions)
    {nullptr, nullptr},
};
// Makes the lookup function that GGUINativeLookups lists for this class.
IMPLEMENT_NATIVE_LOOKUP(GUI, UGUISplitter)
