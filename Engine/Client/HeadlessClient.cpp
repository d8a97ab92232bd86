// The host's stand-in client and viewport.
#include "Engine/Client/HeadlessClient.h"

#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Game/Engine.h"
#include "Engine/Render/RenderDevice.h"

// Gives the engine a client and viewports with no window behind them: Tick repaints each viewport,
// and Repaint calls back into the engine's Draw. A viewport has no render device until OpenWindow
// assigns the global one.
IMPLEMENT_CLASS(UHeadlessClient)
IMPLEMENT_CLASS(UHeadlessViewport)

SCRIPT_LAYOUT_EMPTY(UHeadlessClient)
SCRIPT_LAYOUT_EMPTY(UHeadlessViewport)

void UHeadlessClient::Tick() {
  for (INT i = 0; i < Viewports.Num(); i++)
    Viewports(i)->Repaint(1);
}

UViewport* UHeadlessClient::NewViewport(FName Name) {
  UHeadlessViewport* Viewport = ConstructObject<UHeadlessViewport>(UHeadlessViewport::StaticClass(), this, Name);
  if (!Viewport)
    return nullptr;
  Viewport->Client = this;
  // Taken before the viewport is added, so the count is the index it is about to get: the first
  // viewport gets 0.
  Viewport->ClientIndex = Viewports.Num();
  Viewport->InteractionMaster = (UObject*)InteractionMaster;
  Viewport->SizeX = ScreenWidth;
  Viewport->SizeY = ScreenHeight;
  Viewports.AddItem(Viewport);
  return Viewport;
}

void UHeadlessViewport::Repaint(UBOOL Blit) {
  if (Client && Client->Engine)
    Client->Engine->Draw(this, Blit, nullptr, nullptr);
}

void UHeadlessViewport::OpenWindow(void* ParentWindow, UBOOL bTemporary, INT NewX, INT NewY, INT OpenX,
                                   INT OpenY) {
  RenderDevice = GRenderDevice;
  // -1 asks for the default, so OpenWindow(..., -1, 300, ...) gives 640 by 300.
  SizeX = NewX == -1 ? UHeadlessClient::ScreenWidth : NewX;
  SizeY = NewY == -1 ? UHeadlessClient::ScreenHeight : NewY;
}
