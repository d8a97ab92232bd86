/*
 * Drives drawing without a real window: the client's Tick repaints its viewports, and each Repaint
 * goes to the Draw of the client's engine. A viewport with no client, or whose client has no
 * engine, draws nothing.
 */
#include "Tests/Support/Engine/TestClient.h"

#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Game/Engine.h"
#include "Engine/Render/RenderDevice.h"

IMPLEMENT_CLASS(UTestClient)
IMPLEMENT_CLASS(UTestViewport)

SCRIPT_LAYOUT_EMPTY(UTestClient)
SCRIPT_LAYOUT_EMPTY(UTestViewport)

void UTestClient::Init(UEngine* InEngine) {
  // The base class goes first, so the fixed sizes below replace whatever it may have set.
  UClient::Init(InEngine);
  FullscreenViewportX = WindowedViewportX = ScreenWidth;
  FullscreenViewportY = WindowedViewportY = ScreenHeight;
}

void UTestClient::Tick() {
  for (INT i = 0; i < Viewports.Num(); i++)
    Viewports(i)->Repaint(1);
}

UViewport* UTestClient::NewViewport(FName Name) {
  // The viewport's constructor joins this client's list.
  UTestViewport* Viewport = ConstructObject<UTestViewport>(UTestViewport::StaticClass(), this, Name);
  if (!Viewport)
    return nullptr;
  Viewport->InteractionMaster = (UObject*)InteractionMaster;
  Viewport->SizeX = ScreenWidth;
  Viewport->SizeY = ScreenHeight;
  return Viewport;
}

void UTestViewport::Repaint(UBOOL Blit) {
  if (Client && Client->Engine)
    Client->Engine->Draw(this, Blit, nullptr, nullptr);
}

void UTestViewport::OpenWindow(void* ParentWindow, UBOOL bTemporary, INT NewX, INT NewY, INT OpenX, INT OpenY) {
  RenderDevice = GRenderDevice;
  // Only -1 selects the default size: NewX = -1 gives 640, while 0 is kept as 0. The parent
  // window, the temporary flag and the opening position are ignored.
  SizeX = NewX == -1 ? UTestClient::ScreenWidth : NewX;
  SizeY = NewY == -1 ? UTestClient::ScreenHeight : NewY;
}
