// The viewport's engine-side base: registration, construction, the frame,
// input and the debugging commands.
#include "Engine/Client/Viewport.h"

#include <cmath>
#include <cstring>

#include "Core/CoreInit.h"
#include "Core/Foundation/Archive.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/Localize.h"
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Class.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Core/Object/ScriptLayout.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Client.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/CameraProjection.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/RenderTuning.h"
#include "Engine/Render/SceneNode.h"

// Ties one viewport to its client, player controller, input object and render device. The
// constructor enters the viewport in the client's list and builds its canvas and input from
// configured classes; Destroy undoes this and separates what the viewport owns from what the
// engine or the interaction master shares with it. A frame runs Lock, drawing, Unlock and Present
// in that order, and the interface kept by Lock is what hit proxies and Unlock use. Console text
// goes through Exec, which offers it to other objects before and after its own commands, and
// ExecFile feeds Exec line by line. The projections and the fixed view ask the player's script
// event for the camera.
IMPLEMENT_CLASS(UViewport)

// Script sees none of the viewport's members.
BEGIN_SCRIPT_LAYOUT(UViewport)
  SCRIPT_NATIVE(bSkipProjectors)
END_SCRIPT_LAYOUT(UViewport)

namespace {

// One word of the SHOW command and the flag it toggles: Second picks ShowFlagsExtra over
// ShowFlags, and Bit is the shift within that word.
struct FShowWord {
  const TCHAR* Word;
  INT Second;  // 1: the second show-flag word
  INT Bit;
};

// SHOW walks this table in order and stops at the first match. For example, FOG flips 1 << 19 in
// ShowFlags, while PATHNODES flips 1 << 2 in ShowFlagsExtra.
const FShowWord GShowWords[] = {
    {"ACTORS", 0, 3},         {"ACTORINFO", 0, 26},   {"STATICMESHES", 0, 15}, {"TERRAIN", 0, 18},
    {"FOG", 0, 19},           {"SKY", 0, 2},          {"CORONAS", 0, 22},      {"PARTICLES", 0, 24},
    {"BSP", 0, 25},           {"RADII", 0, 1},        {"FLUID", 0, 28},        {"PROJECTORS", 0, 29},
    {"FALLBACKMATERIALS", 0, 30}, {"COLLISION", 0, 31}, {"KPROPS", 0, 13},     {"PATHNODES", 1, 2},
    {"COVERLINES", 1, 3},     {"KDOPCOLLISION", 1, 4}, {"DEPTHCOMPLEXITY", 1, 5},
};

// Null without a player controller, so callers test the result before they touch the level.
ULevel* PlayerLevel(UViewport* Viewport) {
  return Viewport->PlayerActor ? Viewport->PlayerActor->GetLevel() : nullptr;
}

// The player's camera for this viewport.
FCameraProjection PlayerCamera(UViewport* Viewport) {
  // The viewport must have a player controller here; ScreenToWorld and WorldToScreen check for one
  // before they call.
  APlayerController* Player = Viewport->PlayerActor;
  FCameraProjection Camera{Player->Location, Player->Rotation, Player->FieldOfView, NEAR_CLIPPING_PLANE,
                           FAR_CLIPPING_PLANE, Viewport->SizeX, Viewport->SizeY};
  AActor* ViewActor = nullptr;
  // The event receives the controller's own location and rotation as starting values and may
  // replace them. The field of view was copied before the call, so a change the script makes to it
  // now does not reach this camera.
  Player->eventPlayerCalcView(ViewActor, Camera.Location, Camera.Rotation);
  return Camera;
}

// Fixed visibility switched on: the player's view as it is now (its place and
// rotation as PlayerCalcView gives them) is kept with the world-to-camera
// matrix a camera there would build.
void FixView(UViewport* Viewport, APlayerController* Player) {
  // The stored view starts from the controller's own place, and the event then changes it in
  // place. Nothing refreshes it later: it stays as it is until FIXEDVISIBILITY is switched on
  // again.
  Player->FixedViewLocation = Player->Location;
  Player->FixedViewRotation = Player->Rotation;
  AActor* ViewActor = nullptr;
  Player->eventPlayerCalcView(ViewActor, Player->FixedViewLocation, Player->FixedViewRotation);
  const INT Mode = Player->ViewMode;
  // The order matters: the world is first moved so that the view lies at the origin, then turned
  // by the inverse rotation, and last mapped to the axes of the view mode.
  Player->FixedViewMatrix = FTranslationMatrix(-Player->FixedViewLocation);
  // View modes 13, 14 and 15 ignore the player's rotation; their orientation comes from
  // ViewModeAxes alone.
  if (Mode != 13 && Mode != 14 && Mode != 15)
    Player->FixedViewMatrix *= FInverseRotationMatrix(Player->FixedViewRotation);
  Player->FixedViewMatrix *=
      ViewModeAxes(Mode, Viewport->ProjectionScaleX, Viewport->ProjectionScaleY, Player->FixedViewLocation);
}

// Key names a configuration entry, such as ini:Engine.Engine.Canvas, that holds the class name.
// The constructor takes a null result to mean that the viewport goes without that object.
UClass* LoadConfiguredClass(UClass* Base, const TCHAR* Key) {
  return UObject::StaticLoadClass(Base, nullptr, Key, nullptr, 0, nullptr);
}

}  // namespace

// The size is read from the viewport on each call, so a resize needs no update here. It is 0 until
// the viewport's constructor has set the back pointer.
INT FViewportRenderTarget::GetWidth() { return Viewport ? Viewport->SizeX : 0; }
INT FViewportRenderTarget::GetHeight() { return Viewport ? Viewport->SizeY : 0; }

UViewport::UViewport() {
  RenderTarget.Viewport = this;
  ProjectionScaleX = ProjectionScaleY = AspectScale = 1.f;
  BytesPerPixel = 4;
  ViewWord1 = -1;
  CinematicsRatio = 1.66f;
  SharingScreenMarker = 0;
  // Only an object the object system made has an outer to look at.
  UObject* Outer = IsValid() ? GetOuter() : nullptr;
  // The outer's class is checked before the cast. With any other outer Client stays null, and the
  // safe area, canvas, input and interactions below are all skipped.
  Client = IsValidObject(Outer) && Outer->IsA(UClient::StaticClass()) ? (UClient*)Outer : nullptr;
  if (Client) {
    // The index is the viewport's position in the client's list; Destroy renumbers the remaining
    // viewports to keep that true.
    ClientIndex = Client->Viewports.AddItem(this);
    // The product is formed in single precision: 640 × 0.9f is 576.
    SafeAreaWidth = (INT)((FLOAT)Client->FullscreenViewportX * GSafeAreaWidthPct);
    SafeAreaHeight = (INT)((FLOAT)Client->FullscreenViewportY * GSafeAreaHeightPct);
    // The margin is split evenly: a 576 pixel wide area on a 640 pixel wide screen starts at (640
    // - 576) / 2 = 32. The division drops a remainder, so an odd pixel goes to the right or bottom
    // margin.
    SafeAreaX = (Client->FullscreenViewportX - SafeAreaWidth) / 2;
    SafeAreaY = (Client->FullscreenViewportY - SafeAreaHeight) / 2;
    // A configuration without canvas or input class leaves them none.
    if (UClass* CanvasClass = LoadConfiguredClass(UObject::StaticClass(), "ini:Engine.Engine.Canvas"))
      Canvas = StaticConstructObject(CanvasClass, UObject::GetTransientPackage(), NAME_None, 0, nullptr, GError);
    if (UCanvas* TheCanvas = Cast<UCanvas>(Canvas))
      TheCanvas->Init(this);
    if (UClass* InputClass = LoadConfiguredClass(UInput::StaticClass(), "ini:Engine.Engine.Input"))
      Input = ConstructObject<UInput>(InputClass, UObject::GetTransientPackage());
    // The viewport's own interactions: the configured default player menu,
    // made by the master's script (none when the key names no interaction).
    InteractionMaster = (UObject*)Client->InteractionMaster;
    if (UInteractionMaster* Master = Client->InteractionMaster) {
      // This console is borrowed from the master, and Destroy compares against the master's
      // pointer so as not to delete it.
      if (Master->Console)
        Console = Master->Console;
      Master->eventAddInteraction("ini:Engine.Engine.DefaultPlayerMenu", this);
    }
  }
  // A benchmark starts its clock at 0 because Lock then advances it by fixed steps instead of
  // reading the real time.
  FrameTime = LastPresentTime = GIsBenchmarking ? 0.0 : appSeconds();
}

void UViewport::Destroy() {
  // The engine is reached through Client, and the steps below compare against its devices, so the
  // viewport must stay joined to its client until the end.
  UEngine* Engine = Client ? Client->Engine : nullptr;
  // The audio device may be bound to another viewport, so it is unbound only when it points at
  // this one; otherwise it would keep a pointer to a destroyed object.
  if (Engine && Engine->AudioDevice && Engine->AudioDevice->GetViewport() == this)
    Engine->AudioDevice->SetViewport(nullptr);
  CloseWindow();
  if (Input) {
    delete Input;
    Input = nullptr;
  }
  // The console is deleted only if it is neither the master's console nor among its global
  // interactions. Without a client or a master there is nothing to share it with, so it is
  // deleted.
  if (Console && !(Client && Client->InteractionMaster && Console == Client->InteractionMaster->Console) &&
      !(Client && Client->InteractionMaster && Client->InteractionMaster->GlobalInteractions.FindItemIndex(
                                                   (UInteraction*)Console) != INDEX_NONE)) {
    // The engine's console interaction belongs to the master; a console of
    // the viewport's own (split screen) goes with it.
    delete Console;
  }
  Console = nullptr;
  if (Canvas) {
    delete Canvas;
    Canvas = nullptr;
  }
  if (RenderDevice) {
    // Three cases: the engine's own device outlives the viewport and is only flushed; with an
    // engine present, a device equal to GRenderDevice is merely let go; any other is shut down and
    // deleted here.
    if (Engine && RenderDevice == Engine->RenderDevice) {
      RenderDevice->FlushDevice(this);
    } else if (!Engine || RenderDevice != GRenderDevice) {
      RenderDevice->Exit(this);
      delete RenderDevice;
    }
    RenderDevice = nullptr;
  }
  if (Client) {
    Client->Viewports.RemoveItem(this);
    // Removal shifts the later entries down, so every index is written again: when the viewport at
    // 1 of 0, 1, 2 leaves, the one at 2 becomes 1.
    for (INT i = 0; i < Client->Viewports.Num(); i++)
      Client->Viewports(i)->ClientIndex = i;
  }
  UPlayer::Destroy();
}

void UViewport::Serialize(FArchive& Ar) {
  UPlayer::Serialize(Ar);
  // The archive needs a reference to a UObject pointer so that it can also write the member when
  // loading. The casts reuse the typed members in place, which requires the UObject part to lie at
  // the start of those objects.
  Ar << Console << ViewportObject << Canvas << *reinterpret_cast<UObject**>(&RenderDevice)
     << *reinterpret_cast<UObject**>(&Input);
}

void UViewport::Serialize(const TCHAR* Data, EName Event) {
  // The event's name number travels as a float, the form the master's handler takes. Without a
  // master the text is dropped.
  if (InteractionMaster)
    ((UInteractionMaster*)InteractionMaster)->MasterProcessMessage(FString(Data), (FLOAT)(INT)Event);
}

FVector UViewport::ScreenToWorld(const FVector& ScreenLocation, FVector* CameraLocation, FRotator* CameraRotation) {
  // Without a controller the two output parameters are left untouched, so callers must not read
  // them after a zero result unless they set them first.
  if (!PlayerActor)
    return FVector(0.f, 0.f, 0.f);
  const FCameraProjection Camera = PlayerCamera(this);
  if (CameraLocation)
    *CameraLocation = Camera.Location;
  if (CameraRotation)
    *CameraRotation = Camera.Rotation;
  return Camera.Deproject(ScreenLocation.X, ScreenLocation.Y) - Camera.Location;
}

FVector UViewport::WorldToScreen(const FVector& WorldLocation) {
  if (!PlayerActor)
    return FVector(0.f, 0.f, 0.f);
  const FVector Screen = PlayerCamera(this).Project(WorldLocation);
  // Only the pixel position is returned; the projection's third component is dropped and Z is
  // always 0.
  return FVector(Screen.X, Screen.Y, 0.f);
}

UBOOL UViewport::IsRealtime() {
  // Either flag is enough; the mask tested is 0x4800.
  return PlayerActor && (PlayerActor->ShowFlags & (SHOW_RealTime | SHOW_PlayerCtrl)) != 0;
}

UBOOL UViewport::IsLit() {
  if (!PlayerActor)
    return 0;
  const INT Mode = PlayerActor->ViewMode;
  return Mode == 5 || Mode == 7 || Mode == 8 || Mode == 30 || (Mode == 16 && bLightingSwitch);
}

UBOOL UViewport::Lock(BYTE* HitData, INT* HitSize) {
  if (GIsBenchmarking)
    FrameTime += 0.0333333;  // a fixed 30 frames a second
  else
    FrameTime = appSeconds();
  HitTestActive = HitData != nullptr;
  // The frame is counted even when there is no device or its Lock gives nothing, so FrameCount
  // counts attempts, not drawn frames.
  FrameCount++;
  RenderInterface = RenderDevice ? RenderDevice->Lock(this, HitData, HitSize) : nullptr;
  return RenderInterface != nullptr;
}

void UViewport::Unlock() {
  if (RenderDevice)
    RenderDevice->Unlock(RenderInterface);
  RenderInterface = nullptr;  // valid only between Lock and Unlock
  PresentPending = 1;
}

void UViewport::Present() {
  PresentPending = 0;
  if (RenderDevice)
    RenderDevice->Present(this);
  // The time kept is the one Lock stamped on the frame, not the moment of presenting.
  LastPresentTime = FrameTime;
  PresentWord = 0;
}

UBOOL UViewport::SetDrag(UBOOL NewDrag) {
  const UBOOL Old = DragActive;
  DragActive = NewDrag;
  UEngine* Engine = Client ? Client->Engine : nullptr;
  // The negations compare truth values, so going from 1 to 2 is no change. The engine is told 8
  // for a drag that begins and 16 for one that ends, with no movement, after DragActive already
  // holds the new state.
  if (GIsRunning && Engine && !Old != !NewDrag)
    Engine->MouseDelta(this, NewDrag ? 8 : 16, 0.f, 0.f);
  return Old;
}

void UViewport::PushHit(const BYTE* Data, INT Size) {
  // The size is recorded even without an interface, so that pushes and pops stay balanced whether
  // or not a frame is being drawn.
  HitProxyStack.AddItem(Size);
  if (RenderInterface)
    RenderInterface->PushHit(Data, Size);
}

void UViewport::PopHit(UBOOL bForce) {
  if (HitProxyStack.Num() == 0)
    return;
  // Proxies come off in reverse order: after pushes of 12 and 20 bytes, the first pop hands 20 to
  // the device. A pop on an empty stack was ignored above.
  const INT Size = HitProxyStack(HitProxyStack.Num() - 1);
  HitProxyStack.Remove(HitProxyStack.Num() - 1);
  if (RenderInterface)
    RenderInterface->PopHit(Size, bForce);
}

UBOOL UViewport::ResizeViewport(DWORD BlitFlags, INT NewX, INT NewY, INT bSaveSize) {
  // The base only records the size and always succeeds; BlitFlags and bSaveSize have no effect
  // here. For example, -1 by 480 on a 640 by 448 viewport gives 640 by 480.
  if (NewX != -1)
    SizeX = NewX;
  if (NewY != -1)
    SizeY = NewY;
  return 1;
}

void UViewport::ReadInput(FLOAT DeltaSeconds) {
  if (DeltaSeconds != -1.f)
    UpdateInput(0, DeltaSeconds);
  // The input object is called even for a DeltaSeconds of -1, which skips only the polling. It
  // needs an output device by reference, so GNull stands in when there is no log.
  if (Input)
    Input->ReadInput(DeltaSeconds, GLog ? *GLog : *GNull);
}

void UViewport::ExecFile(const TCHAR* Filename, FOutputDevice& Ar) {
  // A command file may run others; one that runs itself (directly or through
  // another) stops at this depth instead of recursing until the stack is gone.
  constexpr INT MaxNesting = 16;
  // The counter is shared by all viewports, so a chain of files that passes through several of
  // them is still limited.
  static INT Nesting = 0;
  if (Nesting >= MaxNesting) {
    Ar.Logf("EXEC %s: command files nest deeper than %d; not run", Filename, MaxNesting);
    return;
  }
  // The destructor lowers the count on every way out, including the return for a file that cannot
  // be read.
  struct FNested {
    FNested() { ++Nesting; }
    ~FNested() { --Nesting; }
  } Nested;
  // The file comes through the file-manager chain; each whole line runs.
  FString Text;
  if (!appLoadFileToString(Text, Filename)) {
    if (GLog)
      GLog->Logf(NAME_ExecWarning, "%s", *FString::Printf(*LocalizeError("FileNotFound", "Core"), Filename));
    return;
  }
  const TCHAR* Str = *Text;
  while (*Str) {
    const TCHAR* End = Str;
    while (*End && *End != '\r' && *End != '\n')
      End++;
    // The line is copied without its line break, as Exec needs a terminated string of its own.
    const FString Line((INT)(End - Str), Str);
    if (Line.Len())
      Exec(*Line, Ar);
    Str = End;
    // A whole run of CR and LF is skipped, so both line-ending styles work and blank lines vanish.
    // Only a file that begins with a line break yields an empty line, which the length test above
    // drops.
    while (*Str == '\r' || *Str == '\n')
      Str++;
  }
}

UBOOL UViewport::Exec(const TCHAR* Cmd, FOutputDevice& Ar) {
  // Input bindings and the render device see the command first, so a word that either of them
  // handles never reaches the viewport's own commands.
  if (Input && Input->Exec(Cmd, Ar))
    return 1;
  if (RenderDevice && RenderDevice->Exec(Cmd, Ar))
    return 1;
  const TCHAR* Str = Cmd;
  ULevel* Level = PlayerLevel(this);
  ALevelInfo* Info = Level ? Level->GetLevelInfo() : nullptr;
  // Without a level or its info the game counts as standalone. Elsewhere the commands that change
  // the view return 0 at once, without trying the console script or the player.
  const UBOOL bStandalone = !Info || Info->NetworkMode == NM_Standalone;
  if (ParseCommand(&Str, "ISFULLSCREEN")) {
    Ar.Log(IsFullscreen() ? "true" : "false");
    return 1;
  }
  if (ParseCommand(&Str, "SHOWALL")) {
    if (Level)
      for (INT i = 0; i < Level->Actors.Num(); i++)
        if (Level->Actors(i))
          Level->Actors(i)->ActorFlags &= ~AActor::bHidden;
    return 1;
  }
  if (ParseCommand(&Str, "REPORT")) {
    FString Report = "Report:\r\n";
    Report += FString::Printf("   Version: %s %s\r\n", __DATE__, __TIME__);
    Report += FString::Printf("   Player class: %s\r\n", PlayerActor ? PlayerActor->GetClass()->GetName() : "None");
    Report += FString::Printf("   URL: %s\r\n", Level ? *Level->URL.String() : "");
    // Floats that a map or a URL sets, cut as the console's conversion does.
    if (PlayerActor)
      Report += FString::Printf("   Location: %i %i %i\r\n", appSaturatedTrunc(PlayerActor->Location.X),
                                appSaturatedTrunc(PlayerActor->Location.Y), appSaturatedTrunc(PlayerActor->Location.Z));
    if (Info && Info->GameInfo) {
      Report += FString::Printf("   Game class: %s\r\n", Info->GameInfo->GetClass()->GetName());
      Report += FString::Printf("   Difficulty: %i\r\n", appSaturatedTrunc(Info->GameInfo->Difficulty));
    } else {
      Report += "   Network client\r\n";
    }
    appClipboardCopy(*Report);
    return 1;
  }
  if (ParseCommand(&Str, "SHOWACTORS") || ParseCommand(&Str, "HIDEACTORS")) {
    if (!bStandalone)
      return 0;
    if (PlayerActor) {
      // Str has already moved past the word, so the original Cmd tells which of the two commands
      // matched.
      if (!appStrnicmp(Cmd, "SHOW", 4))
        PlayerActor->ShowFlags |= 1u << 3;
      else
        PlayerActor->ShowFlags &= ~(1u << 3);
    }
    return 1;
  }
  if (ParseCommand(&Str, "RMODE")) {
    if (!bStandalone)
      return 0;
    const INT Mode = appAtoi(Str);
    // Modes below 1 are ignored, yet the command still counts as handled.
    if (PlayerActor && Mode >= 1)
      PlayerActor->ViewMode = Mode;
    return 1;
  }
  if (ParseCommand(&Str, "FIXEDVISIBILITY")) {
    if (!bStandalone)
      return 0;
    if (PlayerActor) {
      // The flag is flipped first, so the test below sees the new state and the view is captured
      // only when the mode comes on.
      PlayerActor->PlayerControllerFlags ^= APlayerController::bFixedVisibility;
      if (PlayerActor->PlayerControllerFlags & APlayerController::bFixedVisibility)
        FixView(this, PlayerActor);
    }
    return 1;
  }
  if (ParseCommand(&Str, "REND")) {
    if (!bStandalone)
      return 0;
    if (ParseCommand(&Str, "BLEND") || ParseCommand(&Str, "NORMALS"))
      bShowNormals = !bShowNormals;
    else if (ParseCommand(&Str, "BONE"))
      bShowBones = !bShowBones;
    else if (ParseCommand(&Str, "SKIN"))
      bShowSkins = !bShowSkins;
    else if (ParseCommand(&Str, "BOUNDBOX"))
      bShowBoundingBoxes = !bShowBoundingBoxes;
    else if (ParseCommand(&Str, "BOUNDSPHERE"))
      bShowBoundingSpheres = !bShowBoundingSpheres;
    else if (ParseCommand(&Str, "BOUND"))
      bShowBounds = !bShowBounds;
    else if (ParseCommand(&Str, "COLLISION"))
      bShowCollision = !bShowCollision;
    else if (ParseCommand(&Str, "VOLUME")) {
      if (ParseCommand(&Str, "ALL"))
        bShowBlockingVolumes = bShowPhysicsVolumes = 1;
      else if (ParseCommand(&Str, "NONE"))
        bShowBlockingVolumes = bShowPhysicsVolumes = 0;
      else if (ParseCommand(&Str, "BLOCKING"))
        bShowBlockingVolumes = !bShowBlockingVolumes;
      else if (ParseCommand(&Str, "PHYSICS"))
        bShowPhysicsVolumes = !bShowPhysicsVolumes;
      else {
        // Each switch flips on its own, so a bare VOLUME does not bring them into step: blocking
        // on and physics off become blocking off and physics on.
        bShowBlockingVolumes = !bShowBlockingVolumes;
        bShowPhysicsVolumes = !bShowPhysicsVolumes;
      }
    } else if (ParseCommand(&Str, "DEFAULT") || ParseCommand(&Str, "RESET")) {
      bShowBounds = bShowBoundingBoxes = bShowBoundingSpheres = bShowBones = bShowNormals = bShowCollision =
          bShowBlockingVolumes = bShowPhysicsVolumes = 0;
    } else {
      // An unknown word after REND is reported as not handled, unlike SHOW, which accepts any
      // word.
      return 0;
    }
    return 1;
  }
  if (ParseCommand(&Str, "SHOW")) {
    if (!bStandalone)
      return 0;
    if (PlayerActor)
      for (const FShowWord& Word : GShowWords)
        if (ParseCommand(&Str, Word.Word)) {
          (Word.Second ? PlayerActor->ShowFlagsExtra : PlayerActor->ShowFlags) ^= 1u << Word.Bit;
          // One command flips one flag; further words on the line are not read.
          break;
        }
    // The renderer tests static actors again.
    if (Level)
      for (INT i = 0; i < Level->Actors.Num(); i++)
        if (AActor* Actor = Level->Actors(i))
          if (Actor->ActorFlags3 & AActor::bForcedStatic)
            Actor->RenderCacheState = 0;
    return 1;
  }
  if (ParseCommand(&Str, "CINEMATICSRATIO")) {
    // The letterbox shows the height divided by the ratio: a ratio of 0 or
    // less (any text that reads as 0 too), or one that is no finite number,
    // would make that band infinite and the view matrix singular. It is
    // refused and the ratio stays.
    const FLOAT Ratio = (FLOAT)appAtof(Str);
    // The negated comparison also refuses a value that is not a number, since every comparison
    // with one is false; isfinite then refuses infinity.
    if (!(Ratio > 0.f) || !std::isfinite(Ratio)) {
      Ar.Logf("CINEMATICSRATIO: the ratio must be a number above 0, not \"%s\"", Str);
      return 1;
    }
    CinematicsRatio = Ratio;
    return 1;
  }
  if (ParseCommand(&Str, "CINEMATICS")) {
    FString Token;
    // A given number is stored as it is, so CINEMATICS 0 switches the mode off however often it is
    // sent; without one, the mode toggles.
    if (ParseToken(Str, Token, 0) && Token.Len())
      CinematicsMode = appAtoi(*Token);
    else
      CinematicsMode = !CinematicsMode;
    return 1;
  }
  if (ParseCommand(&Str, "EXEC")) {
    FString Filename;
    if (ParseToken(Str, Filename, 0))
      ExecFile(*Filename, Ar);
    return 1;
  }
  // The console's script is asked only after the viewport's own commands, with the player's pawn
  // or null as context; the base player comes last.
  if (Console && Console->ScriptConsoleExec(Cmd, Ar, PlayerActor ? (UObject*)PlayerActor->Pawn : nullptr))
    return 1;
  return UPlayer::Exec(Cmd, Ar);
}
