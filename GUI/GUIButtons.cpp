// The captioned, graphic and icon buttons' drawing, and the tab button's
// drawing and pointer presses.
#include "Core/Foundation/MathUtils.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/Material.h"
#include "GUI/GUIController.h"
#include "GUI/GUIStyles.h"
#include "GUI/GUIWidgets.h"

namespace {

// The component's ClientBounds as left, top, width and height (the bounds
// are script values: the spans are taken in 64 bits).
void ClientRect(const UGUIComponent* C, FLOAT& X, FLOAT& Y, FLOAT& W, FLOAT& H) {
  X = (FLOAT)C->ClientBounds[0];
  Y = (FLOAT)C->ClientBounds[1];
  // The third and fourth bounds are the right and bottom edges, so bounds of 10, 20, 110, 50 give
  // a width of 100 and a height of 30.
  W = (FLOAT)(SQWORD(C->ClientBounds[2]) - C->ClientBounds[0]);
  H = (FLOAT)(SQWORD(C->ClientBounds[3]) - C->ClientBounds[1]);
}

}  // namespace

// The drawing raises script (OnDrawPre, the style's delegates, the fonts'
// events), which may clear the button's style: it is taken once.
void UGUIButton::Draw(UCanvas* Canvas) {
  UGUIStyles* const S = Style;
  if (!(ComponentFlags & bVisible) || !S)
    return;
  UGUIComponent::Draw(Canvas);
  const FLOAT X = ActualLeft(), Y = ActualTop(), W = ActualWidth(), H = ActualHeight();
  S->Draw(Canvas, MenuState, X, Y, W, H);
  S->DrawTextToFit(Canvas, MenuState, X, Y, W, H, 1, Caption, PulseMode);
}

void UGUIGFXButton::Draw(UCanvas* Canvas) {
  if (!(ComponentFlags & bVisible))
    return;
  // The box and caption go first so that the graphic lies over them. A button without a style
  // still draws its graphic.
  UGUIButton::Draw(Canvas);
  if (!Graphic || ((GraphicFlags & bCheckBox) && !(GraphicFlags & bChecked)))
    return;
  const FLOAT U = (FLOAT)Max(GraphicX, 0), V = (FLOAT)Max(GraphicY, 0);
  // A size of 0 or less stands for the material's own size.
  const FLOAT UL = (FLOAT)(GraphicWidth > 0 ? GraphicWidth : Graphic->MaterialUSize());
  const FLOAT VL = (FLOAT)(GraphicHeight > 0 ? GraphicHeight : Graphic->MaterialVSize());
  // StateSource lets the graphic show another component's state, while the box behind it keeps the
  // button's own.
  const BYTE State = StateSource ? StateSource->MenuState : MenuState;
  Canvas->DrawStyle = 5;
  Canvas->DrawColor = State < GUI_MENU_STATES ? GraphicColors[State] : FColor(255, 255, 255, 255);
  if (GraphicFlags & bCheckBox) {
    Canvas->DrawColor = State == MS_Disabled ? FColor(200, 200, 200, 200) : FColor(255, 255, 255, 255);
    Canvas->DrawStyle = 5;
  }
  // This must run after the colour is chosen and before Color copies it, or the pulse would miss
  // the tiles drawn with Color.
  ApplyPulseAlpha(Canvas, Controller, PulseMode);
  FLOAT X = ActualLeft(), Y = ActualTop(), W = ActualWidth(), H = ActualHeight();
  if (GraphicFlags & bUseClientBounds)
    ClientRect(this, X, Y, W, H);
  const FLOAT DW = Min(W, UL), DH = Min(H, VL);
  const FPlane Color = Canvas->DrawColor.Plane();
  const FPlane NoFog(0.f, 0.f, 0.f, 0.f);
  switch (GraphicPosition) {
    case 1:
      // Centres the graphic unscaled and crops what does not fit, evenly from both sides. A source
      // 64 wide on a button of 100 starts at X + 18; on a button of 32 its middle 32 are drawn,
      // from U + 16.
      Canvas->DrawTile(Graphic, X + (W - DW) / 2.f, Y + (H - DH) / 2.f, DW, DH, U + (UL - DW) / 2.f,
                       V + (VL - DH) / 2.f, DW, DH, 0.f, Color, NoFog);
      break;
    case 2:
      // This case and the next two pass no source rectangle, so GraphicX, GraphicY and the
      // graphic's sizes do not affect them.
      Canvas->DrawTileScaleBound(Graphic, X, Y, W, H);
      break;
    case 3:
      Canvas->DrawTileStretched(Graphic, X, Y, W, H);
      break;
    case 4:
      Canvas->DrawTileBound(Graphic, X, Y, W, H);
      break;
    default:
      // Unlike case 1, the whole source rectangle is squeezed into the smaller area, at the top
      // left.
      Canvas->DrawTile(Graphic, X, Y, DW, DH, U, V, UL, VL, 0.f, Color, NoFog);
      break;
  }
}

void UGUIIconButton::Draw(UCanvas* Canvas) {
  UGUIStyles* const S = Style;  // taken once, as the button's
  if (!(ComponentFlags & bVisible) || !S)
    return;
  UGUIComponent::Draw(Canvas);
  const FLOAT AL = ActualLeft(), AT = ActualTop(), AW = ActualWidth(), AH = ActualHeight();
  FLOAT X = AL, Y = AT, W = AW, H = AH;
  // The client bounds place only the icon and text; the box below is still drawn over the full AL
  // to AH rectangle.
  if (IconFlags & bUseClientBounds)
    ClientRect(this, X, Y, W, H);

  INT XL = 0, YL = 0;
  S->TextSize(Canvas, MenuState, Caption, XL, YL);
  // Text may take 95% of the width: with W 200, a text of 250 is laid out as 190 and later drawn
  // to fit.
  const UBOOL bTooWide = (FLOAT)XL > 0.95f * W;
  if (bTooWide)
    XL = appSaturatedTrunc(0.95f * W);

  FLOAT IW = 0.f, IH = 0.f;
  INT UL = 0, VL = 0;
  if (Icon) {
    UL = IconWidth ? IconWidth : Icon->MaterialUSize();
    VL = IconHeight ? IconHeight : Icon->MaterialVSize();
    // A scale of 0 sizes the icon for a 640 by 480 screen and grows it with the viewport: 32 wide
    // becomes 64 at a width of 1280, capped at the button's. Without a viewport the size is 0. Any
    // other scale gives a square, a share of the height.
    if (IconScale == 0.f) {
      UViewport* Viewport = LayoutViewport();
      const INT SizeX = Viewport ? Viewport->SizeX : 0, SizeY = Viewport ? Viewport->SizeY : 0;
      IW = Min((FLOAT)(SQWORD(UL) * SizeX) / 640.f, W);
      IH = Min((FLOAT)(SQWORD(VL) * SizeY) / 480.f, H);
    } else {
      IH = IW = H * IconScale;
    }
    if (IconFlags & bKeepAspect) {
      const FLOAT R = (FLOAT)UL / (FLOAT)VL, D = IW / IH;
      if (D < R)
        IW = R <= 1.f ? IH / R : IH * R;
      else
        IW = R >= 1.f ? IH / R : IH * R;
    }
  }

  constexpr FLOAT Gap = 5.f;
  FLOAT IX, IY, TX, TY;
  if (IconPosition <= 1) {
    IY = Y + (H - IH) / 2.f;
    TY = Y + (H - (FLOAT)YL) / 2.f;
    // Rm is the width left over: W 200, icon 20, text 75 and the gap of 5 leave 100.
    const FLOAT Rm = W - (IW + (FLOAT)XL + Gap);
    if (IconPosition == 0) {
      IX = IconJustification == 0 ? X : IconJustification == 2 ? X + Rm : X + Rm / 2.f;
      TX = IX + IW + Gap;
    } else {
      // The mirrored layout, with the icon right of the text. With the numbers above, centring
      // puts the icon at X + 130 and the text at X + 50, leaving 50 free on each side.
      IX = IconJustification == 2 ? X + W - IW
           : IconJustification == 0 ? X + (FLOAT)XL + Gap
                                    : X + W - Rm / 2.f - IW;
      TX = IX - (FLOAT)XL - Gap;
    }
  } else {
    TX = IconJustification == 0 ? X : IconJustification == 2 ? X + W - (FLOAT)XL : X + (W - (FLOAT)XL) / 2.f;
    // When stacked, the text follows the justification and the icon is centred on the text, not on
    // the button.
    IX = TX + ((FLOAT)XL - IW) / 2.f;
    if (IconPosition == 2) {
      IY = Y;
      TY = Y + H - (FLOAT)YL;
    } else {
      IY = Y + H - IH;
      TY = Y;
    }
  }

  S->Draw(Canvas, MenuState, AL, AT, AW, AH);
  if (Icon) {
    Canvas->DrawColor = MenuState < GUI_MENU_STATES ? IconColors[MenuState] : FColor(255, 255, 255, 255);
    Canvas->DrawTile(Icon, IX, IY, IW, IH, (FLOAT)IconX, (FLOAT)IconY, (FLOAT)UL, (FLOAT)VL, 0.f,
                     Canvas->DrawColor.Plane(), FPlane(0.f, 0.f, 0.f, 0.f));
  }
  // A passive button shows its box and icon but no caption.
  if (ComponentFlags & bPassive)
    return;
  if (bTooWide)
    S->DrawTextToFit(Canvas, MenuState, TX, TY, (FLOAT)XL, (FLOAT)YL, 0, Caption, 0);
  else
    S->DrawText(Canvas, MenuState, TX, TY, (FLOAT)XL, (FLOAT)YL, 0, Caption, 0, 0, 0);
}

// UGUITabButton

void UGUITabButton::Draw(UCanvas* Canvas) {
  if (!(TabFlags & bHighlight)) {
    UGUIButton::Draw(Canvas);
    return;
  }
  const BYTE Kept = MenuState;
  // The base draws from MenuState, so a highlighted tab borrows the hover state for this call
  // only.
  MenuState = MS_Hover;
  UGUIButton::Draw(Canvas);
  MenuState = Kept;
}

UBOOL UGUITabButton::MousePressed(UBOOL IsRepeat) {
  UGUIController* const C = Controller;  // the hit test's OnHitTest may clear it
  if (!C || !PointerHitTest())
    return 0;
  // A tab clicks on the press, not on the release; repeats are consumed without clicking again.
  if (!IsRepeat) {
    C->PlayClickSound(ClickSound);
    eventSetFocus(nullptr);
    eventMenuStateChange(MS_Pressed);
    DelegateOnClick();
  }
  return 1;
}

UBOOL UGUITabButton::MouseReleased() {
  if (!PointerHitTest())
    return 0;
  const BYTE Kept = ClickSound;
  // The press already played the sound, so the base's release runs with none set; the field is
  // restored right after.
  ClickSound = 0;
  UGUIButton::MouseReleased();
  ClickSound = Kept;
  return 1;
}
