// The viewport: one local player's window onto the game, binding a player
// controller to a canvas, an input object, a render device and a render
// target. This is the engine-side base; the platform's viewport derives from
// it. Engine code may include it.
#pragma once

#include "Core/Foundation/RenderResource.h"
#include "Engine/Actors/Controller.h"

class FRenderInterface;
class FSceneNode;
class UClient;
class UInput;
class URenderDevice;
class UViewport;

// The viewport's frame buffer as a render target: the viewport's size, 32-bit
// colour.
struct FViewportRenderTarget : public FRenderTarget {
  UViewport* Viewport = nullptr;

  INT GetWidth() override;
  INT GetHeight() override;
  ETextureFormat GetFormat() override { return TEXF_RGBA8; }
};

class UViewport : public UPlayer {
  DECLARE_CLASS(UViewport, UPlayer, CLASS_Transient | CLASS_Config, "Engine")

public:
  UObject* Canvas;             // the 2D canvas
  UInput* Input;               // key and axis bindings
  URenderDevice* RenderDevice; // the device that draws the viewport
  UObject* ViewportObject;     // serialized with the viewport
  FName ViewportName;
  DOUBLE LastPresentTime;      // FrameTime of the last presented frame
  INT PresentWord;             // cleared by every Present
  INT SafeAreaShiftX;          // subtracted from the safe area's origin by the canvas
  INT SafeAreaShiftY;
  INT SizeX;                   // size in pixels
  INT SizeY;
  INT SafeAreaX;               // the title-safe rectangle
  INT SafeAreaY;
  INT SafeAreaWidth;
  INT SafeAreaHeight;
  FLOAT ProjectionScaleX;      // 1.0
  FLOAT ProjectionScaleY;      // 1.0
  FLOAT AspectScale;           // 1.0, multiplied into the camera's aspect
  INT BytesPerPixel;           // 4
  INT FrameCount;              // number of Lock calls
  INT DragActive;
  FVector ViewVector1;
  FVector ViewVector2;         // zero
  FLOAT ViewScalar;            // 0
  INT ViewWord1;               // -1
  INT ViewWord2;               // 0
  FVector ViewVector3;
  FVector ViewVector4;
  FViewportRenderTarget RenderTarget;
  FVector ViewVector5;
  FVector ViewVector6;
  FLOAT ViewFloats[3];
  // Debugging overlays.
  INT bShowBounds;
  INT bShowBoundingBoxes;
  INT bShowBoundingSpheres;
  INT bShowBones;
  INT bShowSkins;
  INT bShowNormals;
  INT bShowCollision;
  INT bShowBlockingVolumes;
  INT bShowPhysicsVolumes;
  INT CinematicsMode;          // used as a bool: the player's view has black bars
  FLOAT CinematicsRatio;       // 1.66
  FStringNoInit ViewportText;
  DOUBLE FrameTime;            // time of the frame being drawn, seconds
  FRenderInterface* RenderInterface;  // from the last Lock
  INT PresentPending;          // 1 between Unlock and Present
  INT HitTestActive;
  TArrayNoInit<INT> HitProxyStack;
  INT SharingScreenMarker;     // 0 from construction; screen sharing counts the viewports at 0
  // What the engine reads of a viewport besides the above.
  UObject* GUIController;
  FLOAT MouseX;
  FLOAT MouseY;
  // A pointer of the viewport's own (a mouse) the GUI follows when available,
  // the GUI's note that it uses it, and the pointer shape to show. Nothing
  // sets the first here: the remote's pointer is the player controller's.
  INT bPointerAvailable;
  INT bPointerInUse;
  BYTE CursorShape;
  FSceneNode* CurrentSceneNode;
  FStringNoInit PendingTravelURL;
  BYTE PendingTravelType;
  INT bPendingTravelItems;
  UClient* Client;             // the client whose Viewports hold this one
  INT bNoMouseCapture;         // the viewport never captures the mouse
  INT bPrecaching;             // set while the game engine precaches the level's render data
  // Lighting at render mode 16 (IsLit), and the colours of wireframe
  // skeletal meshes, plain and highlighted.
  INT bLightingSwitch;
  FColor WireColor;
  FColor WireHighlightColor;
  // The view settings of the player controller while a reload of the same
  // level detaches it (ULevel::RememberActors, ReconcileActors).
  FRememberedView RememberedView;
  // Render debugging switches: every zone visible with no culling, and no
  // projector batches drawn.
  INT bBypassVisibility;
  INT bSkipProjectors;

  // The show flags under which the viewport is drawn every frame.
  static constexpr DWORD SHOW_RealTime = 0x4000u;
  static constexpr DWORD SHOW_PlayerCtrl = 0x0800u;

  // Joins the client that is its outer (Viewports, ClientIndex), takes the
  // title-safe area, the canvas and input classes of the configuration and
  // the client's interaction master.
  UViewport();
  virtual ~UViewport() { ConditionalDestroy(); }
  // Unbinds the audio device, closes the window, deletes input, console and
  // canvas, lets go of the render device and leaves the client's list.
  void Destroy() override;
  // The player's, then console, viewport object, canvas, device and input.
  void Serialize(FArchive& Ar) override;
  // The output-device side: to the interaction master.
  void Serialize(const TCHAR* Data, EName Event) override;
  // The viewport's debugging commands (SHOW, REND, CINEMATICS, EXEC, ...),
  // then the console's script handler and the player's.
  UBOOL Exec(const TCHAR* Cmd, FOutputDevice& Ar) override;
  // Whether the player controller's show flags ask for a drawing every frame.
  UBOOL IsRealtime();
  // Stores the drag flag and returns the previous one; a change reaches the
  // engine's MouseDelta.
  virtual UBOOL SetDrag(UBOOL NewDrag);
  // Hit proxies: the sizes pushed and the device's push and pop.
  void PushHit(const BYTE* Data, INT Size);
  void PopHit(UBOOL bForce);
  // Runs each line of a text file through Exec.
  void ExecFile(const TCHAR* Filename, FOutputDevice& Ar);

  // Unless DeltaSeconds is -1, polls the controllers, then hands DeltaSeconds
  // to the input object.
  void ReadInput(FLOAT DeltaSeconds) override;
  // Polls the platform's controllers; the platform viewport does it.
  virtual void UpdateInput(UBOOL bReset, FLOAT DeltaSeconds) {}
  // Begins a frame: stamps the frame time, notes whether hit testing is
  // asked (HitData given), counts the frame and keeps the interface the
  // render device's Lock gives; 0 when there is none to draw with.
  virtual UBOOL Lock(BYTE* HitData = nullptr, INT* HitSize = nullptr);
  // Ends the frame: hands the kept interface to the device's Unlock.
  virtual void Unlock();
  // Resizes the viewport to NewX by NewY (a size of -1 keeps that side);
  // BlitFlags say how the frame buffer is shown. Nonzero on success.
  virtual UBOOL ResizeViewport(DWORD BlitFlags, INT NewX = -1, INT NewY = -1, INT bSaveSize = 1);
  // Shows the drawn frame.
  virtual void Present();
  // Redraws the viewport through the engine's Draw.
  virtual void Repaint(UBOOL Blit) {}
  // Makes the viewport draw with the render device; -1 sizes take the
  // client's screen size.
  virtual void OpenWindow(void* ParentWindow, UBOOL bTemporary, INT NewX, INT NewY, INT OpenX, INT OpenY) {}
  virtual void UpdateWindowFrame() {}
  virtual void CloseWindow() {}
  // Viewports always cover the screen and never capture a mouse here.
  virtual UBOOL IsFullscreen() { return 1; }
  virtual void SetMouseCapture(UBOOL bCapture, UBOOL bClip, UBOOL bFocusOnly = 0) {}
  // Projections between the world and the viewport's screen through the
  // player controller's view (its location and rotation as PlayerCalcView
  // leaves them, its field of view, the near and far planes); zero without a
  // controller. ScreenToWorld gives the direction from the camera to the
  // near-plane point under the pixel, not normalised; WorldToScreen the pixel
  // in X and Y.
  virtual FVector WorldToScreen(const FVector& WorldLocation);
  // The camera's location and rotation, as the player's PlayerCalcView gives
  // them, go to CameraLocation and CameraRotation when those are given.
  virtual FVector ScreenToWorld(const FVector& ScreenLocation, FVector* CameraLocation = nullptr,
                                FRotator* CameraRotation = nullptr);
  // True when the player controller looks through one of the three
  // orthographic view modes.
  UBOOL IsOrtho();
  // Whether meshes are drawn lit: the player's render mode is 5, 7, 8 or 30,
  // or 16 with the lighting switch set.
  UBOOL IsLit();
};
