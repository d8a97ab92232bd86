// Stand-ins for the platform's client and viewport on the host: a client
// whose screen is a fixed 640 by 480 and whose viewports draw nothing of their
// own. The client's Tick repaints each viewport through the engine's Draw,
// which draws through the render device. They go when the platform services land. Engine code and tests
// may include it.
#pragma once

#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"

class UHeadlessClient : public UClient {
  DECLARE_CLASS(UHeadlessClient, UClient, CLASS_Config | CLASS_Transient, "Engine")

public:
  static constexpr INT ScreenWidth = 640;
  static constexpr INT ScreenHeight = 480;

  virtual ~UHeadlessClient() { ConditionalDestroy(); }

  void Tick() override;
  UViewport* NewViewport(FName Name) override;
};

class UHeadlessViewport : public UViewport {
  DECLARE_CLASS(UHeadlessViewport, UViewport, CLASS_Transient, "Engine")

public:
  UHeadlessViewport() {}
  virtual ~UHeadlessViewport() { ConditionalDestroy(); }

  void Repaint(UBOOL Blit) override;
  void OpenWindow(void* ParentWindow, UBOOL bTemporary, INT NewX, INT NewY, INT OpenX, INT OpenY) override;
};
