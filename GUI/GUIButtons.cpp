// The captioned button's and the graphic button's drawing.
#include "Engine/Canvas/Canvas.h"
#include "Engine/Render/Material.h"
#include "GUI/GUIStyles.h"
#include "GUI/GUIWidgets.h"

void UGUIButton::Draw(UCanvas* Canvas) {
  if (!(ComponentFlags & bVisible) || !Style)
    return;
  UGUIComponent::Draw(Canvas);
  const FLOAT X = ActualLeft(), Y = ActualTop(), W = ActualWidth(), H = ActualHeight();
  Style->Draw(Canvas, MenuState, X, Y, W, H);
  Style->DrawTextToFit(Canvas, MenuState, X, Y, W, H, 1, Caption, PulseMode);
}

void UGUIGFXButton::Draw(UCanvas* Canvas) {
  if (!(ComponentFlags & bVisible))
    return;
  UGUIButton::Draw(Canvas);
  if (!Graphic || ((GraphicFlags & bCheckBox) && !(GraphicFlags & bChecked)))
    return;
  const FLOAT U = (FLOAT)Max(GraphicX, 0), V = (FLOAT)Max(GraphicY, 0);
  const FLOAT UL = (FLOAT)(GraphicWidth > 0 ? GraphicWidth : Graphic->MaterialUSize());
  const FLOAT VL = (FLOAT)(GraphicHeight > 0 ? GraphicHeight : Graphic->MaterialVSize());
  const BYTE State = StateSource ? StateSource->MenuState : MenuState;
  Canvas->DrawStyle = 5;
  Canvas->DrawColor = State < GUI_MENU_STATES ? GraphicColors[State] : FColor(255, 255, 255, 255);
  if (GraphicFlags & bCheckBox) {
    Canvas->DrawColor = State == MS_Disabled ? FColor(200, 200, 200, 200) : FColor(255, 255, 255, 255);
    Canvas->DrawStyle = 5;
  }
  ApplyPulseAlpha(Canvas, Controller, PulseMode);
  FLOAT X, Y, W, H;
  if (GraphicFlags & bUseClientBounds) {
    X = (FLOAT)ClientBounds[0];
    Y = (FLOAT)ClientBounds[1];
    W = (FLOAT)(ClientBounds[2] - ClientBounds[0]);
    H = (FLOAT)(ClientBounds[3] - ClientBounds[1]);
  } else {
    X = ActualLeft();
    Y = ActualTop();
    W = ActualWidth();
    H = ActualHeight();
  }
  const FLOAT DW = Min(W, UL), DH = Min(H, VL);
  const FPlane Color = Canvas->DrawColor.Plane();
  const FPlane NoFog(0.f, 0.f, 0.f, 0.f);
  switch (GraphicPosition) {
    case 1:
      Canvas->DrawTile(Graphic, X + (W - DW) / 2.f, Y + (H - DH) / 2.f, DW, DH, U + (UL - DW) / 2.f,
                       V + (VL - DH) / 2.f, DW, DH, 0.f, Color, NoFog);
      break;
    case 2:
      Canvas->DrawTileScaleBound(Graphic, X, Y, W, H);
      break;
    case 3:
      Canvas->DrawTileStretched(Graphic, X, Y, W, H);
      break;
    case 4:
      Canvas->DrawTileBound(Graphic, X, Y, W, H);
      break;
    default:
      Canvas->DrawTile(Graphic, X, Y, DW, DH, U, V, UL, VL, 0.f, Color, NoFog);
      break;
  }
}
