// The engine's own frames on the sample disc against llvmpipe drawing the same
// frames' captured GX draws (Bench/BenchGLPeer.h), both on CPUs 0 and 1:
//
//   test map, whole frame  the walk of Tests/Launch/TestMapWalk.input through
//                          DiscTestMap, each frame the level's tick and its drawing
//                          through the GX render device into the software back end
//                          on two band threads, as vmo runs it
//   static meshes          64 copies of the map's crate (8 of them fading per
//                          vertex) drawn by RenderStaticMesh through the GX render
//                          device into the software back end on two band threads
//
// The engine runs one life per process (every static starts from its first-entry
// state), and this process's core belongs to the other cases: each case runs its
// life in a child, this program started again with "--engine-frames=CASE", which
// starts the engine as vmo does (virtual clock, no sound), steps the frames itself,
// times both sides and writes the figures to a file the parent reads. The child's
// log goes to /tmp/vmo-bench-CASE.log.
//
// Both sides time the frame and nothing after it: the child's frames are drawn by
// the software back end into the embedded frame buffer and copied to the external
// one, as vmo's are, but go to the null output, since a presenter's conversion of
// the copy to RGB (vmo's --video=draw) is the host's display, not the frame, and
// the peer shows nothing either.
#include "Bench/BenchPairs.h"
#include "Bench/BenchGLPeer.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Core/CoreInit.h"
#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/DiscError.h"
#include "Core/Object/ObjectTemplates.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Actors/Info.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/Level.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/RenderTuning.h"
#include "Engine/Render/SceneNode.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/StaticMeshActor.h"
#include "Engine/World/StaticMeshRender.h"
#include "GXRender/VideoBase.h"
#include "Launch/ControllerInput.h"
#include "Launch/LaunchData.h"
#include "Launch/Life.h"
#include "Launch/MainLoop.h"
#include "OrbDrv/OrbDVDError.h"
#include "Platform/AX/AXOutput.h"
#include "Platform/DVD/DVD.h"
#include "Platform/GX/GX.h"
#include "Platform/GX/GXBackEnd.h"
#include "Platform/GX/Soft/GXSoftBackEnd.h"
#include "Platform/Host/FrameClock.h"
#include "Platform/Host/HostSettings.h"
#include "Platform/Host/RootChecks.h"
#include "Platform/VI/VI.h"

extern char** environ;

namespace EngineFrameBench {

using FClock = std::chrono::steady_clock;

// What a child measured: nanoseconds per frame of each side, the frames timed
// and the triangles of a captured frame; or why it could not.
struct FFigures {
  double OursNs = -1.0, PeerNs = -1.0, Frames = 0.0, Triangles = 0.0;
  std::string Error;
};

// --- The child -------------------------------------------------------------

FFigures GFigures;
// Ours measured, the peer not: its reason, in the child's log.
std::string GPeerError;

double Seconds(FClock::duration D) { return std::chrono::duration<double>(D).count(); }

#ifdef VMO_BENCH_EGL
// The llvmpipe side: the captured frames drawn once to warm up, then Rounds times
// each, timed.
void TimePeer(FPeerFrames& Peer, int Rounds) {
  Peer.Upload();
  for (size_t i = 0; i < Peer.NumFrames(); ++i) Peer.Draw(i);
  const FClock::time_point Start = FClock::now();
  for (int r = 0; r < Rounds; ++r)
    for (size_t i = 0; i < Peer.NumFrames(); ++i) Peer.Draw(i);
  GFigures.PeerNs = Seconds(FClock::now() - Start) * 1e9 / double(Rounds * Peer.NumFrames());
  GFigures.Triangles = double(Peer.NumTriangles()) / double(Peer.NumFrames());
}

FPeerFrames& PeerFrames() {
  static FPeerFrames* Frames = new FPeerFrames;
  return *Frames;
}
#endif

// Runs Draw with GX's draws recorded instead of drawn, and hands them to the peer
// (the OpenGL context opened on the first capture).
template <typename F>
void Capture(F&& Draw) {
  GXRecordingBackEnd Recorded;
  GXSetBackEnd(&Recorded);
  Draw();
  GXSetBackEnd(&GXGetSoftBackEnd());
#ifdef VMO_BENCH_EGL
  static FGLTarget* Target = nullptr;
  if (!Target) {
    Target = new FGLTarget;
    if (!Target->Open(&GPeerError)) fprintf(stderr, "Bench: no llvmpipe peer: %s\n", GPeerError.c_str());
  }
  if (GPeerError.empty()) PeerFrames().Capture(Recorded);
#endif
}

// The walk: frames 1 to kWarmUp start the map and the walk; from there each
// frame is timed, but every kCaptureEvery-th runs with its draws captured for the
// peer instead. The walk's input ends at frame 150 (the player stops).
constexpr INT kWarmUp = 20, kWalkFrames = 150, kCaptureEvery = 13;

class FWalkFrames : public FLaunchEngine {
public:
  explicit FWalkFrames(UEngine* InEngine) : Engine(InEngine) {}
  void Tick(FLOAT DeltaSeconds) override {
    ++Frame;
    if (Frame > kWarmUp && (Frame - kWarmUp) % kCaptureEvery == 0) {
      Capture([&] { TickGameEngine(Engine, DeltaSeconds); });
      return;
    }
    const FClock::time_point Start = FClock::now();
    TickGameEngine(Engine, DeltaSeconds);
    if (Frame > kWarmUp) {
      Timed += FClock::now() - Start;
      ++TimedFrames;
    }
  }
  void TickRateChanged() override { Engine->CurrentTickRate = CurrentTickRate; }
  UEngine* Engine;
  INT Frame = 0, TimedFrames = 0;
  FClock::duration Timed{};
};

INT WalkFrames(UEngine* Engine) {
  FWalkFrames Frames(Engine);
  HostSettings().Frames = kWalkFrames;
  const INT Run = MainLoop(&Frames);
  GFigures.Frames = Frames.TimedFrames;
  GFigures.OursNs = Frames.TimedFrames ? Seconds(Frames.Timed) * 1e9 / Frames.TimedFrames : -1.0;
#ifdef VMO_BENCH_EGL
  if (PeerFrames().NumFrames()) TimePeer(PeerFrames(), 10);
#endif
  return Run;
}

// The crates: an 8 x 8 grid of copies of the map's crate on its floor, 80 units
// apart, seen from 200 units behind the grid's near row and 320 above it, looking
// down across the grid; the near row fades per vertex (forced, through the view
// zone's alpha fog).
constexpr INT kGrid = 8, kCrateFrames = 200;
constexpr FLOAT kSpacing = 80.f;

INT CrateFrames(UEngine* Engine) {
  // The map's first frames, as vmo runs them.
  HostSettings().Frames = 3;
  INT Run = MainLoop(Engine);
  UGameEngine* Game = Cast<UGameEngine>(Engine);
  ULevel* Level = Game ? Game->CurrentLevel : nullptr;
  UViewport* Viewport = Game && Game->Client && Game->Client->Viewports.Num() ? Game->Client->Viewports(0) : nullptr;
  AActor* Crate = nullptr;
  for (INT i = 0; Level && i < Level->Actors.Num() && !Crate; i++) {
    AActor* A = Level->Actors(i);
    if (A && A->IsA(AStaticMeshActor::StaticClass()) && A->StaticMesh && A->StaticMesh->GetFName() == FName("Crate"))
      Crate = A;
  }
  if (!Viewport || !Crate || !Engine->RenderDevice) {
    GFigures.Error = "the test map has no viewport, crate or render device";
    return Run;
  }
  const FVector Origin = Crate->Location;
  const FVector Eye = Origin + FVector(-200.f, 0.f, 320.f);
  FCameraSceneNode Node(Viewport, &Viewport->RenderTarget, nullptr, Eye, FRotator(-7000, 0, 0), 90.f,
                        NEAR_CLIPPING_PLANE, FAR_CLIPPING_PLANE);
  if (AZoneInfo* Zone = Level->GetZoneActor(Node.ViewZone)) {
    Zone->AlphaFogStart = 200.f;
    Zone->AlphaFogEnd = 1500.f;
    Zone->AlphaFogScale = 1.f;
  }
  std::vector<FDynamicActor*> Records;
  for (INT Row = 0; Row < kGrid; Row++)
    for (INT Column = 0; Column < kGrid; Column++) {
      // A new actor of the crate's class with its mesh, baked lighting and
      // placement (a copy of the whole actor would share its render record and
      // cached matrices).
      AActor* Copy = ConstructObject<AActor>(Crate->GetClass(), Crate->GetOuter());
      Copy->XLevel = Crate->XLevel;
      Copy->LevelInfo = Crate->LevelInfo;
      Copy->Region = Crate->Region;
      Copy->StaticMesh = Crate->StaticMesh;
      Copy->StaticMeshInstance = Crate->StaticMeshInstance;
      Copy->DrawType = Crate->DrawType;
      Copy->DrawScale = Crate->DrawScale;
      Copy->DrawScale3D = Crate->DrawScale3D;
      Copy->Rotation = Crate->Rotation;
      Copy->Location = Origin + FVector(Row * kSpacing, (Column - (kGrid - 1) * 0.5f) * kSpacing, 0.f);
      if (Row == 0) Copy->ActorFlags2 |= AActor::bDistanceFade;
      FDynamicActor* Record = Copy->GetActorRenderData();
      if (Row == 0) Record->StaticMeshHints |= FDynamicActor::HINT_ForceDistanceFade;
      Record->Update();
      Records.push_back(Record);
    }
  std::vector<uint8_t> Xfb(size_t(kPeerWidth) * kPeerHeight * 2);
  auto Draw = [&] {
    FRenderInterface* RI = Engine->RenderDevice->Lock(Viewport, nullptr, nullptr);
    RI->SetTransform(TT_CameraToScreen, Node.CameraToScreen);
    RI->SetTransform(TT_WorldToCamera, Node.WorldToCamera);
    for (FDynamicActor* Record : Records) RenderStaticMesh(Record, &Node, nullptr, nullptr, RI);
    Engine->RenderDevice->Unlock(RI);
    GXCopyDisp(Xfb.data(), GX_TRUE);
    GXDrawDone();
  };
  Draw();
  Capture(Draw);
  const FClock::time_point Start = FClock::now();
  for (INT i = 0; i < kCrateFrames; i++) Draw();
  GFigures.OursNs = Seconds(FClock::now() - Start) * 1e9 / kCrateFrames;
  GFigures.Frames = kCrateFrames;
#ifdef VMO_BENCH_EGL
  if (PeerFrames().NumFrames()) TimePeer(PeerFrames(), kCrateFrames);
#endif
  return Run;
}

// Starts the host as vmo's main does for `vmo --clock=virtual --video=draw
// --audio=null --input=INPUT DiscTestMap` on the release build's sample disc and a
// fresh flash folder, with the null output in place of draw's (above), then runs
// one life whose frames are the case's.
int RunChild(const std::string& Case, const std::string& ResultPath) {
  const cpu_set_t Two = BenchCpus();
  sched_setaffinity(0, sizeof(Two), &Two);
  char Nand[] = "/tmp/vmo-bench-nand-XXXXXX";
  if (!mkdtemp(Nand)) GFigures.Error = "no flash folder in /tmp";
  const bool bWalk = Case == "walk";
  std::vector<std::string> Args = {"CoreBench",
                                   "--disc=" VMO_BENCH_SAMPLE_DISC,
                                   std::string("--nand=") + Nand,
                                   "--video=null",
                                   "--audio=null",
                                   bWalk ? "--input=script:" VMO_BENCH_WALK_SCRIPT : "--input=none",
                                   "--clock=virtual",
                                   "DiscTestMap"};
  std::vector<char*> Argv;
  for (std::string& A : Args) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  int Argc = int(Args.size());
  std::string Error, Warning;
  HostResetSettings();
  if (GFigures.Error.empty() &&
      (!HostParseOptions(Argc, Argv.data(), &Error) || !HostCheckDiscRoot(HostSettings().Disc, &Error, &Warning) ||
       !HostPrepareFlashRoot(HostSettings().Nand, &Error) || !AXHostChooseOutput(HostSettings().Audio, &Error)))
    GFigures.Error = Error + " (make bench builds the sample disc: target sample-disc)";
  if (GFigures.Error.empty()) {
    HostStartClock();
    if (!StartControllerInput(HostClockMode(), &Error)) GFigures.Error = Error;
  }
  if (GFigures.Error.empty()) {
    GDiscErrorServeRequests = MaybeShutdownOrb;
    InstallOrbDVDError();
    OrbBase::Init();
    GXSetBackEnd(&GXGetSoftBackEnd());
    GXSoftSetThreads(2);
    VISetGamma(GCurrentGammaSetting);
    GSafeAreaWidthPct = GSafeAreaHeightPct = 0.95f;
    DVDSetAutoFatalMessaging(false);
    std::vector<std::string> EngineArgs = BuildStartArguments(Argc, Argv.data());
    EngineArgs.insert(EngineArgs.begin(), "CoreBench");
    std::vector<char*> EngineArgv;
    for (std::string& A : EngineArgs) EngineArgv.push_back(A.data());
    EngineArgv.push_back(nullptr);
    GLifeFrames = bWalk ? WalkFrames : CrateFrames;
    if (original_main(int(EngineArgs.size()), EngineArgv.data()) != 0 && GFigures.Error.empty())
      GFigures.Error = "the engine gave no level for DiscTestMap";
  }
  std::error_code Ignored;
  std::filesystem::remove_all(Nand, Ignored);
  std::ofstream Out(ResultPath);
  if (!GFigures.Error.empty())
    Out << "error " << GFigures.Error << "\n";
  else
    Out << GFigures.OursNs << " " << GFigures.PeerNs << " " << GFigures.Frames << " " << GFigures.Triangles << "\n";
  return 0;
}

// --- The parent ------------------------------------------------------------

// The case's figures, from one child run (made on first use).
const FFigures& Figures(const std::string& Case) {
  static std::map<std::string, FFigures> Known;
  auto It = Known.find(Case);
  if (It != Known.end()) return It->second;
  FFigures& F = Known[Case];
  const std::string Result = "/tmp/vmo-bench-" + Case + "-" + std::to_string(getpid()) + ".result";
  const std::string Log = "/tmp/vmo-bench-" + Case + ".log";
  std::vector<std::string> Args = {"/proc/self/exe", "--engine-frames=" + Case, "--result=" + Result};
  std::vector<char*> Argv;
  for (std::string& A : Args) Argv.push_back(A.data());
  Argv.push_back(nullptr);
  posix_spawn_file_actions_t Files;
  posix_spawn_file_actions_init(&Files);
  posix_spawn_file_actions_addopen(&Files, 1, Log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&Files, 1, 2);
  pid_t Child = 0;
  int Status = 0;
  if (posix_spawn(&Child, Argv[0], &Files, nullptr, Argv.data(), environ) != 0 || waitpid(Child, &Status, 0) != Child) {
    F.Error = "the engine's child process did not start";
  } else {
    std::ifstream In(Result);
    std::string First;
    if (!(In >> First)) {
      F.Error = "the engine's child process ended without figures (status " + std::to_string(Status) + "); see " + Log;
    } else if (First == "error") {
      std::getline(In, F.Error);
      F.Error = "the engine's child:" + F.Error + "; see " + Log;
    } else {
      F.OursNs = std::stod(First);
      In >> F.PeerNs >> F.Frames >> F.Triangles;
    }
  }
  posix_spawn_file_actions_destroy(&Files);
  std::remove(Result.c_str());
  return F;
}

// One side of a case: one iteration timed as the child's mean frame.
void Report(benchmark::State& State, const std::string& Case, bool bOurs) {
  const FFigures& F = Figures(Case);
  const double Ns = bOurs ? F.OursNs : F.PeerNs;
  if (!F.Error.empty() || Ns < 0) {
    State.SkipWithError(F.Error.empty() ? "no llvmpipe peer (built without EGL, or see the child's log)" : F.Error.c_str());
    return;
  }
  for (auto _ : State) State.SetIterationTime(Ns * 1e-9);
  State.counters["frames"] = F.Frames;
  State.counters["triangles"] = F.Triangles;
}

}  // namespace EngineFrameBench

bool IsEngineFramesChild(int Argc, char** Argv) {
  return Argc == 3 && strncmp(Argv[1], "--engine-frames=", 16) == 0 && strncmp(Argv[2], "--result=", 9) == 0;
}

int RunEngineFramesChild(int Argc, char** Argv) {
  return EngineFrameBench::RunChild(Argv[1] + 16, Argv[2] + 9);
}

void RegisterEngineFrameBenchmarks() {
  using namespace EngineFrameBench;
  AddBenchPair(
      "test map, whole frame", "llvmpipe GL 3.3", 1,
      [](benchmark::State& State) { Report(State, "walk", true); },
      [](benchmark::State& State) { Report(State, "walk", false); }, 2.0, 1, true, true);
  AddBenchPair(
      "static meshes: 64 crates, 8 fading per vertex", "llvmpipe GL 3.3", 1,
      [](benchmark::State& State) { Report(State, "crates", true); },
      [](benchmark::State& State) { Report(State, "crates", false); }, 2.0, 1, true, true);
}
