// The image's drawing in its five styles and the label's: background,
// caption in one of four ways, and the fade that swaps in a pending caption.
#include "Core/Foundation/MathUtils.h"
#include "Core/Object/Class.h"
#include "Core/Object/CoreScriptStructs.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/Material.h"
#include "GUI/GUIController.h"
#include "GUI/GUIStyles.h"
#include "GUI/GUIWidgets.h"

// UGUIImage

void UGUIImage::Draw(UCanvas* Canvas) {
  if (!(ComponentFlags & bVisible) || !Image)
    return;
  UGUIComponent::Draw(Canvas);
  Canvas->DrawStyle = ImageRenderStyle;
  Canvas->DrawColor = ImageColor;
  const FLOAT L = ActualLeft(), T = ActualTop(), W = ActualWidth(), H = ActualHeight();
  // The source rectangle; a set X2 or Y2 spans from the stored X1 or Y1, so
  // an unset X1 (-1) adds one texel to the width.
  auto Source = [&](FLOAT& U, FLOAT& V, FLOAT& UL, FLOAT& VL) {
    U = X1 == -1 ? 0.f : (FLOAT)X1;
    V = Y1 == -1 ? 0.f : (FLOAT)Y1;
    UL = X2 != -1 ? (FLOAT)(SQWORD(X2) - X1) : Min(W, (FLOAT)Image->MaterialUSize());
    VL = Y2 != -1 ? (FLOAT)(SQWORD(Y2) - Y1) : Min(H, (FLOAT)Image->MaterialVSize());
  };
  const UBOOL bNoBounds = X1 < 0 && Y1 < 0 && X2 < 0 && Y2 < 0;
  // A tile of the source rectangle at its own size or W x H, at the
  // component's corner or, with ImageAlign 1, half the source up and left of
  // it (also when the tile is W x H).
  auto DrawSource = [&](UBOOL bOwnSize, UBOOL bAligned) {
    FLOAT U, V, UL, VL;
    Source(U, V, UL, VL);
    const UBOOL bCentred = bAligned && ImageAlign == 1;
    Canvas->DrawTile(Image, bCentred ? L - UL / 2.f : L, bCentred ? T - VL / 2.f : T, bOwnSize ? UL : W,
                     bOwnSize ? VL : H, U, V, UL, VL, 0.f, Canvas->DrawColor.Plane(), FPlane(0.f, 0.f, 0.f, 0.f));
  };
  switch (ImageStyle) {
    case 0:
      DrawSource(1, 1);
      break;
    case 1:
      if (bNoBounds)
        Canvas->DrawTileStretched(Image, L, T, W, H);
      else
        DrawSource(0, 1);
      break;
    case 2:
      if (bNoBounds)
        Canvas->DrawTileScaleBound(Image, L, T, W, H);
      else
        DrawSource(0, 0);
      break;
    case 3:
      Canvas->DrawTileBound(Image, L, T, W, H);
      break;
    case 4:
      Canvas->DrawTileJustified(Image, L, T, W, H, ImageAlign);
      break;
    default:
      break;
  }
}

// UGUILabel

void UGUILabel::Draw(UCanvas* Canvas) {
  if (!(ComponentFlags & bVisible))
    return;
  // The drawing raises script (the fonts' events, the style's override
  // events and delegates), which may clear the label's style: whether it has
  // one, and which, is taken once.
  UGUIStyles* const Style = this->Style;
  UGUIComponent::Draw(Canvas);
  const BYTE S = ForcedState >= 0 && ForcedState < GUI_MENU_STATES ? (BYTE)ForcedState : MenuState;

  // A state outside 0 to 4 has no style font: nothing is drawn rather than
  // reading past the style's five entries.
  UGUIFont* Font = nullptr;
  if (!Style) {
    Font = Controller ? Controller->eventGetMenuFont(TextFont) : nullptr;
    if (!Font)
      return;
    Canvas->Font = Font->eventGetFont(Canvas->CanvasWidth);
    if (!Canvas->Font)
      return;
  } else {
    Font = S < GUI_MENU_STATES ? Style->Fonts[S] : nullptr;
    if (!Font)
      return;
  }
  const FLOAT ScaleX = (Controller ? Controller->ResScale : 1.f) * Font->FontScaleX;
  const FLOAT ScaleY = (Controller ? Controller->ResScaleY : 1.f) * Font->FontScaleY;
  const FLOAT L = ActualLeft(), T = ActualTop(), W = ActualWidth(), H = ActualHeight();

  if (!(LabelFlags & bTransparent)) {
    if (Style)
      Style->Draw(Canvas, S, L, T, W, H);
    else
      Canvas->DrawTile(Controller ? Controller->WhiteTile : nullptr, L, T, W, H, 0.f, 0.f, 32.f, 32.f, 0.f,
                       BackColor.Plane(), FPlane(0.f, 0.f, 0.f, 0.f));
  }

  // The fade runs on the real time of the viewport player's level; without
  // one it takes no step.
  UViewport* Viewport = Controller ? Controller->ViewportOwner : nullptr;
  APlayerController* Player = Viewport ? Viewport->PlayerActor : nullptr;
  ALevelInfo* Level = Player ? Player->LevelInfo : nullptr;
  if (FadeEndTime > 0.f && Level) {
    const FLOAT Now = Level->RealElapsedTime;
    // A FadeTime of 0 or less ends each fade at once instead of dividing by it.
    const FLOAT A = FadeTime > 0.f ? Clamp((FadeEndTime - Now) / FadeTime, 0.f, 1.f) : 0.f;
    FLOAT Alpha;
    if (PendingCaption.Len() > 0) {
      if (A == 0.f) {
        Caption = PendingCaption;
        PendingCaption = "";
        FadeEndTime = Now + FadeTime;
        if (PendingTextColor.A != 0) {
          TextColor = PendingTextColor;
          PendingTextColor.A = 0;
        }
      }
      Alpha = A;
    } else {
      if (A == 0.f)
        FadeEndTime = 0.f;
      Alpha = 1.f - A;
    }
    if (Style)
      Style->eventSetOverrideAlpha(Alpha);
  }

  FLOAT X = L, Y = T, TW = W, TH = H;
  if (LabelFlags & bUseClientBounds) {
    X = (FLOAT)ClientBounds[0];
    Y = (FLOAT)ClientBounds[1];
    TW = (FLOAT)(SQWORD(ClientBounds[2]) - ClientBounds[0]);
    TH = (FLOAT)(SQWORD(ClientBounds[3]) - ClientBounds[1]);
  }
  const UBOOL bOverride = Style && (LabelFlags & bOverrideTextColor);
  if (bOverride)
    Style->eventSetOverrideColor(TextColor);
  if ((LabelFlags & bDrawToFit) && Style) {
    Style->DrawTextToFit(Canvas, S, X, Y, TW, TH, TextAlign, Caption, PulseMode);
  } else if (!(LabelFlags & bMultiLine)) {
    if (Style) {
      Style->DrawText(Canvas, S, X, Y, TW, TH, TextAlign, Caption, 0, 0, PulseMode);
    } else {
      Canvas->DrawColor = S == MS_Focused ? FocusedTextColor : TextColor;
      ApplyPulseAlpha(Canvas, Controller, PulseMode);
      Canvas->DrawStyle = TextRenderStyle;
      Canvas->DrawTextJustified(TextAlign, (FLOAT)appRound(X), (FLOAT)appRound(Y), (FLOAT)appRound(X + TW),
                                (FLOAT)appRound(Y + TH), ScaleX, ScaleY, "%s", *Caption);
    }
  } else if (Style) {
    Style->DrawText(Canvas, S, X, Y, TW, TH, TextAlign, Caption, 1, VertAlign, PulseMode);
  } else {
    Canvas->DrawColor = TextColor;
    Canvas->DrawStyle = TextRenderStyle;
    ApplyPulseAlpha(Canvas, Controller, PulseMode);
    Canvas->DrawTextBounded(*Caption, TextAlign, VertAlign, X, Y, TW, TH, ScaleX, ScaleY, 0);
  }
  if (bOverride)
    Style->eventClearOverrideColor();
  if (Style)
    Style->eventClearOverrideAlpha();
}

// Script tables.

BEGIN_SCRIPT_LAYOUT(UGUIImage)
  SCRIPT_PROPERTY(Image, 0)
  SCRIPT_PROPERTY(ImageColor, 0)
  SCRIPT_PROPERTY(ImageStyle, 0)
  SCRIPT_PROPERTY(ImageRenderStyle, 0)
  SCRIPT_PROPERTY(ImageAlign, 0)
  SCRIPT_PROPERTY(X1, 0)
  SCRIPT_PROPERTY(Y1, 0)
  SCRIPT_PROPERTY(X2, 0)
  SCRIPT_PROPERTY(Y2, 0)
END_SCRIPT_LAYOUT(UGUIImage)

BEGIN_SCRIPT_LAYOUT(UGUILabel)
  SCRIPT_PROPERTY(Caption, 0)
  SCRIPT_PROPERTY(PendingCaption, 0)
  SCRIPT_PROPERTY(TextAlign, 0)
  SCRIPT_PROPERTY(VertAlign, 0)
  SCRIPT_PROPERTY(PendingTextColor, 0)
  SCRIPT_PROPERTY(TextColor, 0)
  SCRIPT_PROPERTY(FocusedTextColor, 0)
  SCRIPT_PROPERTY(TextRenderStyle, 0)
  SCRIPT_PROPERTY(TextFont, 0)
  SCRIPT_BOOL(LabelFlags, bTransparent, ThisClass::bTransparent, 0)
  SCRIPT_BOOL(LabelFlags, bMultiLine, ThisClass::bMultiLine, 0)
  SCRIPT_BOOL(LabelFlags, bOverrideTextColor, ThisClass::bOverrideTextColor, 0)
  SCRIPT_BOOL(LabelFlags, bUseClientBounds, ThisClass::bUseClientBounds, 0)
  SCRIPT_BOOL(LabelFlags, bDrawToFit, ThisClass::bDrawToFit, 0)
  SCRIPT_PROPERTY(FadeTime, 0)
  SCRIPT_PROPERTY(FadeEndTime, 0)
  SCRIPT_PROPERTY(BackColor, 0)
  SCRIPT_PROPERTY(ForcedState, 0)
END_SCRIPT_LAYOUT(UGUILabel)
