// A client and viewport for engine tests: a fixed 640 by 480 screen whose
// viewports draw through the engine's Draw and nothing of their own. The
// client's Tick repaints every viewport with the blit.
#pragma once

#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"

class UTestClient : public UClient {
  DECLARE_CLASS(UTestClient, UClient, CLASS_Config | CLASS_Transient, "EngineTest")

public:
  static constexpr INT ScreenWidth = 640;
  static constexpr INT ScreenHeight = 480;

  virtual ~UTestClient() { ConditionalDestroy(); }

  void Init(UEngine* InEngine) override;
  void Tick() override;
  UViewport* NewViewport(FName Name) override;
};

class UTestViewport : public UViewport {
  DECLARE_CLASS(UTestViewport, UViewport, CLASS_Transient, "EngineTest")

public:
  UTestViewport() {}
  virtual ~UTestViewport() { ConditionalDestroy(); }

  void Repaint(UBOOL Blit) override;
  void OpenWindow(void* ParentWindow, UBOOL bTemporary, INT NewX, INT NewY, INT OpenX, INT OpenY) override;
};
