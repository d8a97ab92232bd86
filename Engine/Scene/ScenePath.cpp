// Scene path sampling: the path tools that find neighbouring actions and
// sample the segment between their interpolation points, the Bezier sampler,
// the scene manager's path preparation and the camera position on samples.
#include "Core/Foundation/MathUtils.h"
#include "Core/Foundation/OutputDevice.h"
#include "Engine/Scene/SceneManager.h"

FSceneTools GSceneTools;

namespace {

// Samples per segment: the first at the previous action's path point, the
// last at this action's.
constexpr INT SamplesPerSegment = 100;

}  // namespace

FSceneTools::~FSceneTools() {
  CurrentScene = nullptr;
  CurrentAction = nullptr;
  CurrentSubAction = nullptr;
}

INT FSceneTools::GetActionIdx(ASceneManager* Scene, UMatAction* Action) {
  if (!Scene)
    return -1;
  for (INT i = 0; i < Scene->ActionList.Num(); i++)
    if (Scene->ActionList(i) == Action)
      return i;
  return -1;
}

UMatAction* FSceneTools::GetNextAction(ASceneManager* Scene, UMatAction* Action) {
  if (!Scene || Scene->ActionList.Num() == 0)
    return nullptr;
  const INT Idx = GetActionIdx(Scene, Action);
  if (Idx < 0 || Idx + 1 >= Scene->ActionList.Num())
    return Scene->ActionList(0);
  return Scene->ActionList(Idx + 1);
}

UMatAction* FSceneTools::GetPrevAction(ASceneManager* Scene, UMatAction* Action) {
  if (!Scene || Scene->ActionList.Num() == 0)
    return nullptr;
  const INT Idx = GetActionIdx(Scene, Action);
  if (Idx <= 0)
    return Scene->ActionList(Scene->ActionList.Num() - 1);
  return Scene->ActionList(Idx - 1);
}

INT FSceneTools::GetPathStyle(UMatAction* Action) {
  if (Action && Action->IsA(UActionMoveCamera::StaticClass()))
    return static_cast<UActionMoveCamera*>(Action)->PathStyle;
  return 0;
}

void FSceneTools::GetSamples(ASceneManager* Scene, UMatAction* From, TArray<FVector>* Out) {
  UMatAction* To = GetNextAction(Scene, From);
  if (!From || !To || From == To || !From->PathPoint || !To->PathPoint)
    return;
  // A segment that would pass the array's limit is left out (the caller
  // reports it): the array would otherwise stop the program.
  if (Out->Num() > TArray<FVector>::Limit - SamplesPerSegment)
    return;
  const FVector Start = From->PathPoint->Location;
  const FVector End = To->PathPoint->Location;
  FVector Points[4];
  if (GetPathStyle(To) != 0) {
    Points[0] = Start;
    Points[1] = Start + From->LeaveHandle;
    Points[2] = End + To->ArriveHandle;
    Points[3] = End;
  } else {
    // Control points at thirds of a straight line space the samples evenly.
    const FVector Span = End - Start;
    const FLOAT Length = Span.Size();
    const FVector Dir = Span.SafeNormal();
    Points[0] = Start;
    Points[1] = Start + Dir * (Length / 3.f);
    Points[2] = End - Dir * (Length / 3.f);
    Points[3] = End;
  }
  To->SegmentLength = FBezier().Evaluate(Points, SamplesPerSegment, Out);
}

const TCHAR* FSceneTools::GetOrientationDesc(INT Mode) {
  switch (Mode) {
    case CAMORIENT_LookAtActor:
      return "Look at Actor";
    case CAMORIENT_FacePath:
      return "Face Path";
    case CAMORIENT_Interpolation:
      return "Interpolation";
    case CAMORIENT_Dolly:
      return "Dolly";
    default:
      return "None";
  }
}

FLOAT FBezier::Evaluate(FVector* P, INT Count, TArray<FVector>* Out) {
  if (Count < 2)
    return 0.f;
  const FLOAT D = 1.f / (FLOAT)(Count - 1);
  const FLOAT D2 = D * D;
  const FLOAT D3 = D2 * D;
  const FVector A = (P[1] - P[0]) * 3.f;
  const FVector B = (P[2] - P[1] * 2.f + P[0]) * 3.f;
  const FVector C = P[3] - P[2] * 3.f + P[1] * 3.f - P[0];
  FVector F = P[0];
  FVector DF = A * D + B * D2 + C * D3;
  FVector DDF = B * (2.f * D2) + C * (6.f * D3);
  const FVector DDDF = C * (6.f * D3);
  Out->AddItem(F);
  FLOAT Length = 0.f;
  for (INT i = 0; i < Count - 1; i++) {
    const FVector Prev = F;
    F += DF;
    DF += DDF;
    DDF += DDDF;
    Length += (F - Prev).Size();
    Out->AddItem(F);
  }
  return Length;
}

FPathIdx::FPathIdx(ASceneManager* Scene, INT I, UMatAction* InAction) : Idx(I), Action(InAction) {
  UMatAction* Next = InAction;
  if (I >= SamplesPerSegment - 1) {
    Idx = I - (SamplesPerSegment - 1);
    Next = GSceneTools.GetNextAction(Scene, InAction);
  }
  Action = Next;
  if (Scene && Scene->ActionList.Num() > 0 && Next == Scene->ActionList(0)) {
    Idx = SamplesPerSegment - 1;
    Action = InAction;
  }
}

void ASceneManager::PreparePath() {
  PathSamples.Empty();
  UBOOL bFull = 0;
  for (INT i = 0; i < ActionList.Num(); i++) {
    UMatAction* Action = ActionList(i);
    if (!Action)
      continue;
    Action->SegmentSamples.Empty();
    UMatAction* Prev = GSceneTools.GetPrevAction(this, Action);
    // The whole path of an action list from the map too long for one array
    // ends where it fills; each action keeps its own segment.
    const INT Before = PathSamples.Num();
    GSceneTools.GetSamples(this, Prev, &PathSamples);
    if (PathSamples.Num() == Before && !bFull && Before > TArray<FVector>::Limit - SamplesPerSegment) {
      bFull = 1;
      GWarn->Logf(NAME_Warning, "%s: PathSamples refused past %d samples: the segments from %s on are left out",
                  *GetPathName(), Before, *Action->GetPathName());
    }
    GSceneTools.GetSamples(this, Prev, &Action->SegmentSamples);
    if ((Action->MatActionFlags & UMatAction::bFixedSpeed) && Action->FixedSpeed != 0.f)
      Action->Duration = Action->SegmentLength / Action->FixedSpeed;
  }
}

FVector ASceneManager::GetLocation(TArray<FVector>* Samples, FLOAT Fraction) {
  const FLOAT A = GetActionPctFromScenePct(Fraction);
  const INT N = Samples->Num();
  const FLOAT X = A * (FLOAT)(N - 1);
  // An action fraction above 1 would index past the samples; it reads the last.
  const INT I = Clamp(appFastTruncate(X), 0, N - 1);
  const FLOAT U = X - (FLOAT)I;
  const FVector& S = (*Samples)(I);
  if (U == 0.f || I + 1 >= N)
    return S;
  return S + ((*Samples)(I + 1) - S) * U;
}
