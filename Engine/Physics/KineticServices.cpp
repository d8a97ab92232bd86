// The kit services: memory and pool hooks, messages, the section label, unit
// and frame conversions, links from kit objects to actors, mass and inertia
// clamps, joint walks and the physics console commands.
#include "Core/CoreInit.h"
#include "Core/Foundation/CharUtils.h"
#include "Core/Foundation/Malloc.h"
#include "Core/Foundation/OutputDevice.h"
#include "Core/Foundation/Parse.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Physics/KineticGlue.h"

#include <cstdio>
#include <cstring>
#include <string>

// Joins the physics kit to the engine in both directions. The memory hooks wrap the engine
// allocator, and a block has to go back through the destroy call that matches its creation. The
// message hooks format the kit's text and pass it on to the kit's own output. Conversion helpers
// carry vectors and transforms between the two frames, while the body and joint helpers reach
// owning actors through user data stored on kit objects. Console commands flip switches in KGData,
// which may be absent and is tested first. The tag declared here is shared by all calls of
// KUpdateJoined.
INT currentJoinedTag = 0;

// A request for zero bytes gives null without reaching the allocator, so null alone does not mean
// that memory ran out.
void* KMemCreate(unsigned long Size) { return Size ? appMalloc((DWORD)Size, "Kinetic") : nullptr; }

void* KMemCreateZeroed(unsigned long Size) {
  void* Block = KMemCreate(Size);
  if (Block)
    std::memset(Block, 0, Size);
  return Block;
}

// Over-allocates, then moves the result up to a multiple of Align with at least four bytes in
// front of it to hold the offset. With Align 16 and a block address ending at 14 past a multiple,
// Offset starts as 2 and grows to 18. The offset never exceeds Align + 3, which the extra Align +
// 4 bytes cover. Align must not be zero.
void* KMemCreateAligned(unsigned long Size, unsigned int Align) {
  auto* Block = (BYTE*)appMalloc((DWORD)(Size + Align + 4), "Kinetic");
  if (!Block)
    return nullptr;
  DWORD Offset = Align - (DWORD)((uintptr_t)Block % Align);
  if (Offset == Align)
    Offset = 0;
  while (Offset < 4)
    Offset += Align;
  BYTE* Result = Block + Offset;
  // Copied bytewise, because an offset such as 5 would leave this slot unaligned for a DWORD.
  std::memcpy(Result - 4, &Offset, 4);
  return Result;
}

void KMemDestroy(void* Block) { appFree(Block); }

// Reads the offset stored just below the block to recover the address the allocator gave. Only
// blocks from KMemCreateAligned carry that offset; a pointer from KMemCreate must go to
// KMemDestroy.
void KMemDestroyAligned(void* Block) {
  if (!Block)
    return;
  DWORD Offset;
  std::memcpy(&Offset, (BYTE*)Block - 4, 4);
  appFree((BYTE*)Block - Offset);
}

void* KMemResize(void* Block, unsigned long Size) { return appRealloc(Block, (DWORD)Size, "Kinetic"); }

// Records the pool's sizes but allocates nothing, which is why the destroy and reset hooks have
// nothing to do.
void KPoolMallocInit(FMePool* Pool, int PoolSize, int StructSize, int Alignment) {
  Pool->Type = 2;
  Pool->Used = 0;
  Pool->StructSize = StructSize;
  Pool->PoolSize = PoolSize;
  Pool->Alignment = Alignment;
}
void KPoolMallocDestroy(FMePool*) {}
void KPoolMallocReset(FMePool*) {}

// The kit's own pool structures, which come from the memory interface
// above once it is installed.
void* KPoolMallocGetStruct(FMePool* Pool) { return MePoolMallocGetStruct(Pool); }
void KPoolMallocPutStruct(FMePool* Pool, void* Struct) { MePoolMallocPutStruct(Pool, Struct); }

int KPoolMallocGetUsed(FMePool* Pool) { return Pool->Used; }
int KPoolMallocGetUnused(FMePool* Pool) { return Pool->PoolSize - Pool->Used; }

namespace {

// "(Kinetic): " and the message, without one trailing line feed. The text is
// built whole (no fixed buffer).
std::string FormatKineticMessage(const char* Format, va_list Args) {
  // The measuring pass uses up its argument list, so it runs on a copy and leaves Args intact for
  // the pass that writes the text.
  va_list Copy;
  va_copy(Copy, Args);
  const int Length = std::vsnprintf(nullptr, 0, Format, Copy);
  va_end(Copy);
  std::string Text = "(Kinetic): ";
  if (Length > 0) {
    // One byte more than the length, since vsnprintf also writes a terminator; the resize below
    // cuts it off again. A negative length, meaning a format error, leaves just the prefix.
    std::string Body(size_t(Length) + 1, '\0');
    std::vsnprintf(Body.data(), Body.size(), Format, Args);
    Body.resize(size_t(Length));
    Text += Body;
  }
  if (!Text.empty() && Text.back() == '\n')
    Text.pop_back();
  return Text;
}

}  // namespace

void KDebugHandler(int Level, const char* Format, va_list Args) {
  if (Level > MeInfoLevel)
    return;
  MeShowMessage(ME_Info, Level, FormatKineticMessage(Format, Args).c_str());
}

void KErrorHandler(int Level, const char* Format, va_list Args) {
  if (Level <= MeInfoLevel)
    MeShowMessage(ME_Info, Level, FormatKineticMessage(Format, Args).c_str());
  // Outside the level test, so an error too detailed to be shown still stops in an attached
  // debugger.
  if (appIsDebuggerPresent())
    appDebugBreak();
}

void KMessageShow(int, const char*) {}

void KSetSecName(const char* Name) {
  if (KGData)
    appStrncpy(KGData->SectionName, Name, sizeof(KGData->SectionName));
}

// Copies the components without scaling, as suits directions; positions go through KU2MEPosition
// instead.
void KU2MEVecCopy(FLOAT* Out, const FVector& In) {
  Out[0] = In.X;
  Out[1] = In.Y;
  Out[2] = In.Z;
}

void KME2UVecCopy(FVector* Out, const FLOAT* In) { *Out = FVector(In[0], In[1], In[2]); }

void KU2MEMatrixCopy(FLOAT TM[4][4], const FMatrix* In) { std::memcpy(TM, In->M, sizeof(FLOAT) * 16); }

void KU2METransform(FLOAT TM[4][4], const FVector& Location, const FRotator& Rotation) {
  const FCoords C = GMath.UnitCoords * Rotation;
  const FLOAT* Axes[3] = {&C.XAxis.X, &C.YAxis.X, &C.ZAxis.X};
  for (INT i = 0; i < 3; i++) {
    // Component i of axis j goes to row i, so the rotation is stored transposed. Row 3 holds the
    // translation.
    for (INT j = 0; j < 3; j++)
      TM[i][j] = Axes[j][i];
    TM[i][3] = 0.f;
  }
  KU2MEPosition(TM[3], Location);
  TM[3][3] = 1.f;
}

void KME2UCoords(FCoords* Out, const FLOAT TM[4][4]) {
  KME2UPosition(&Out->Origin, TM[3]);
  // The first three rows are read straight as the axes, with no transpose here.
  Out->XAxis = FVector(TM[0][0], TM[0][1], TM[0][2]);
  Out->YAxis = FVector(TM[1][0], TM[1][1], TM[1][2]);
  Out->ZAxis = FVector(TM[2][0], TM[2][1], TM[2][2]);
}

void KME2UTransform(FVector* Location, FRotator* Rotation, const FLOAT TM[4][4]) {
  KME2UPosition(Location, TM[3]);
  FCoords C;
  KME2UCoords(&C, TM);
  *Rotation = C.OrthoRotation();
}

AActor* KModelGetActor(FMcdModel* Model) {
  if (!Model)
    return nullptr;
  // A model without user data has no owner and gives null, so callers have to test the result.
  auto* Data = (KineticModelUserData*)McdModelGetUserData(Model);
  return Data ? Data->OwnerActor : nullptr;
}

AActor* KBodyGetActor(FKdtBody* Body) { return Body ? KModelGetActor(KdtBodyGetModel(Body)) : nullptr; }

void KBodySetMass(FKdtBody* Body, FLOAT Mass) {
  // The mass is held within a hundredth and a hundred times the world's mass scale: with a scale
  // of 1, a mass of 250 becomes 100 and 0 becomes 0.01.
  const FLOAT M = KdtWorldGetMassScale(KdtBodyGetWorld(Body));
  KdtBodySetMass(Body, Clamp(Mass, M / 100.f, 100.f * M));
}

namespace {

// The inverse of a symmetric 3x3 matrix by cofactors, from its lower triangle.
void computeInverseInertia(FLOAT Inv[3][3], const FLOAT I[3][3]) {
  const FLOAT A = I[0][0], B = I[1][0], C = I[2][0], D = I[1][1], E = I[2][1], F = I[2][2];
  const FLOAT C00 = D * F - E * E, C01 = C * E - B * F, C02 = B * E - C * D;
  const FLOAT C11 = A * F - C * C, C12 = B * C - A * E, C22 = A * D - B * B;
  const FLOAT Det = A * C00 + B * C01 + C * C02;
  // A singular matrix gives an all-zero inverse instead of a division by zero. For the diagonal 2,
  // 4, 5 the determinant is 40 and C00 is 20, so the first entry becomes 0.5.
  const FLOAT R = Det != 0.f ? 1.f / Det : 0.f;
  const FLOAT Out[3][3] = {{C00, C01, C02}, {C01, C11, C12}, {C02, C12, C22}};
  for (INT i = 0; i < 3; i++)
    for (INT j = 0; j < 3; j++)
      Inv[i][j] = Out[i][j] * R;
}

}  // namespace

void KBodySetInertiaTensor(FKdtBody* Body, const FLOAT I[4][4]) {
  FKdtWorld* World = KdtBodyGetWorld(Body);
  const FLOAT L = KdtWorldGetLengthScale(World), M = KdtWorldGetMassScale(World);
  // Inertia scales as mass times length squared. With a length scale of 2 and a mass scale of 3
  // the limits are 0.12 and 1200; they apply to the diagonal alone.
  const FLOAT Low = L * L * M / 100.f, High = 100.f * L * L * M;
  FLOAT T[3][3];
  for (INT i = 0; i < 3; i++)
    for (INT j = 0; j < 3; j++)
      T[i][j] = i == j ? Clamp(I[i][j], Low, High) : I[i][j];
  KdtBodySetInertiaTensor(Body, T);
  FLOAT Inv[3][3];
  // Inverted from the clamped tensor, not from the input, so that the body's two tensors agree.
  computeInverseInertia(Inv, T);
  KdtBodySetInverseInertiaTensor(Body, Inv);
}

void KBodyTermKConstraints(FKdtBody* Body) {
  if (!Body)
    return;
  // The next joint is fetched before the current one is ended (ending it
  // takes it off the body's list).
  for (INT i = 0; i < KdtBodyGetConstraintCount(Body);) {
    FKdtConstraint* Constraint = KdtBodyGetConstraint(Body, i);
    auto* Owner = (AActor*)KdtConstraintGetUserData(Constraint);
    const INT Before = KdtBodyGetConstraintCount(Body);
    if (Owner && IsKConstraint(Owner))
      KTermConstraintKinetic((AKConstraint*)Owner);
    // The index advances only if the count did not fall. When a joint goes, the next one takes its
    // slot: from three joints, ending the first leaves two and i stays 0. Joints without a
    // constraint actor are stepped over, so the loop ends.
    if (KdtBodyGetConstraintCount(Body) >= Before)
      i++;
  }
}

// Marks the actors linked through joints with one shared tag by a depth-first walk. The outer
// caller passes a nonzero NewPass to start a fresh tag; the recursion passes zero to keep it.
void KUpdateJoined(AActor* Actor, INT NewPass) {
  if (NewPass)
    currentJoinedTag++;
  // An actor already carrying the tag ends the walk here, which is what stops a closed loop of
  // joints from recursing forever.
  if (!Actor || Actor->RigidJointGroup == currentJoinedTag)
    return;
  Actor->RigidJointGroup = currentJoinedTag;
  FKdtBody* Body = McdModelGetBody((FMcdModel*)Actor->getKModel());
  if (!Body)
    return;
  for (INT i = 0; i < KdtBodyGetConstraintCount(Body); i++) {
    FKdtConstraint* Constraint = KdtBodyGetConstraint(Body, i);
    const int Type = KdtConstraintGetType(Constraint);
    // Contacts are passed over, so bodies that merely touch do not count as joined.
    if (Type == KDT_Contact || Type == KDT_ContactGroup)
      continue;
    for (INT Which = 0; Which < 2; Which++) {
      AActor* Other = KBodyGetActor(KdtConstraintGetBody(Constraint, Which));
      if (Other && Other != Actor && !Other->IsPendingKill()) {
        KUpdateJoined(Other, 0);
        break;
      }
    }
  }
}

void KFindNearestActorBody(AActor* Actor, FLOAT* Point, FName Bone, FKdtBody** OutBody, FMcdModel** OutModel) {
  *OutBody = nullptr;
  *OutModel = nullptr;
  if (!Actor)
    return;
  if (Actor->PhysicsMode == PHYS_KineticRagDoll) {
    USkeletalMeshInstance* Instance = KSkeletalInstance(Actor);
    if (!Instance)
      return;
    const TArray<FMcdModel*>& Models = Instance->KRagdoll.Bones.BoneModels;
    // A named bone is answered by that bone or by nothing: an unknown name leaves both outputs
    // null and does not fall back to the nearest body.
    if (Bone != NAME_None) {
      const INT Index = Instance->MatchRefBone(Bone);
      if (Index >= 0 && Index < Models.Num() && Models(Index)) {
        *OutModel = Models(Index);
        *OutBody = McdModelGetBody(Models(Index));
      }
      return;
    }
    FLOAT Nearest = 0.f;
    for (INT i = 0; i < Models.Num(); i++) {
      FKdtBody* Body = Models(i) ? McdModelGetBody(Models(i)) : nullptr;
      if (!Body)
        continue;
      MeVector3 C;
      KdtBodyGetCenterOfMassPosition(Body, C);
      const FLOAT D = Square(C[0] - Point[0]) + Square(C[1] - Point[1]) + Square(C[2] - Point[2]);
      // The first body found is taken whatever its distance, so the initial zero in Nearest is
      // never compared. Distances stay squared, and on a tie the earlier bone wins. Point has to
      // be in the kit's own coordinates.
      if (!*OutBody || D < Nearest) {
        Nearest = D;
        *OutModel = Models(i);
        *OutBody = Body;
      }
    }
    return;
  }
  FMcdModel* Model = (FMcdModel*)Actor->getKModel();
  FKdtBody* Body = McdModelGetBody(Model);
  if (!Model || !Body)
    return;
  *OutModel = Model;
  *OutBody = Body;
}

void KLineDraw(FLOAT*, FLOAT*, FLOAT, FLOAT, FLOAT) {}

UBOOL KExecCommand(const TCHAR* Cmd, FOutputDevice* Out) {
  enum ECommand { Draw, Step, Stop, SafeTime, None };
  static const TCHAR* const Words[] = {"KDRAW", "KSTEP", "KSTOP", "KSAFETIME"};
  const TCHAR* Str = Cmd;
  ECommand Which = None;
  for (INT i = 0; i < 4 && Which == None; i++) {
    // ParseCommand moves Str past a matched word, so each attempt starts again from Cmd. After a
    // match the loop ends with Str at the options.
    Str = Cmd;
    if (ParseCommand(&Str, Words[i]))
      Which = ECommand(i);
  }
  if (Which != None) {
    if (!KGData) {
      Out->Log("Cannot execute Kinetic debugging options (No KGData).");
      return 0;
    }
    switch (Which) {
      case Draw: {
        static const struct {
          const TCHAR* Option;
          DWORD Bits;
        } Options[] = {{"COLLISION", KDRAW_Collision}, {"COM", KDRAW_COM},           {"ORIGIN", KDRAW_Origin},
                       {"JOINTS", KDRAW_Joints},       {"CONTACTS", KDRAW_Contacts}, {"TRIANGLES", KDRAW_Triangles},
                       {"WHEEL", KDRAW_Wheel},         {"SAFETIME", KDRAW_SafeTime}, {"REPULSORS", KDRAW_Repulsors}};
        for (const auto& Option : Options)
          if (ParseCommand(&Str, Option.Option)) {
            // Toggles the bit, so repeating the same command turns the drawing off again.
            KGData->DebugDrawFlags ^= Option.Bits;
            Out->Log("Kinetic debugging option recognized");
            return 1;
          }
        return 0;
      }
      case Step:
        KGData->bStepWorld = !KGData->bStepWorld;
        return 1;
      case Stop:
        KGData->bTickEnabled = !KGData->bTickEnabled;
        return 1;
      default:
        // Any other argument, or none, leaves the setting alone and just reports it.
        if (ParseCommand(&Str, "0"))
          KGData->bUseSafeTime = 0;
        else if (ParseCommand(&Str, "1"))
          KGData->bUseSafeTime = 1;
        Out->Log(KGData->bUseSafeTime ? "Kinetic Safe-Time Enabled." : "Kinetic Safe-Time Disabled.");
        return 1;
    }
  }
  Str = Cmd;
  if (ParseCommand(&Str, "KNOTRICOLL")) {
    if (!KGData)
      return 0;
    KGData->bNoWorldTriangles = !KGData->bNoWorldTriangles;
    return 1;
  }
  Str = Cmd;
  if (ParseCommand(&Str, "KDEBUGCONTACTS")) {
    if (!KGData)
      return 0;
    KGData->bDebugContacts = !KGData->bDebugContacts;
    return 1;
  }
  return 0;
}
