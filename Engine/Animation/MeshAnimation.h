// Animation sets: the skeletal animations of meshes that share bone names.
// A set (UMeshAnimation) holds the bones it animates, one motion chunk of key
// tracks per sequence and one description per sequence (name, groups, frame
// count, rate, notifies, update-skip settings), with the lookups by sequence
// name, the upgrade of old function-named notifies and the editing operations
// tools use. Also the track reader of a chunk (GetTrackRotPos) and the
// sampling of a whole skeleton from one chunk (SetupChannelPose). Mesh
// instances and the pose evaluation use it.
#pragma once

#include <cstdio>

#include "Core/Object/Object.h"
#include "Engine/Animation/AnimTracks.h"

class UAnimNotify;
class USkeletalMesh;
class USkeletalMeshInstance;
struct MeshAnimChannel;
struct MeshAnimLinkup;

// A bone a set animates; the two numbers are kept for the tools.
struct FNamedBone {
  FName Name;
  DWORD Flags = 0;
  INT BoneExtra = 0;
  friend FArchive& operator<<(FArchive& Ar, FNamedBone& B) { return Ar << B.Name << B.Flags << B.BoneExtra; }
};

// The stored format version of chunks and sets, written always.
constexpr INT ANIM_VERSION = 4;

// The key tracks of one sequence: track i belongs to the set's RefBones[i].
class MotionChunk {
public:
  FLOAT TrackTime = 0.f;  // the chunk's length in key time (the end of the wrap)
  INT StartBone = 0;
  INT ChunkVersion = ANIM_VERSION;
  TArray<INT> BoneIndices;  // written by ConformBones, not read
  TArray<AnalogTrack> AnimTracks;
  TArray<FlexTrackSlot> FlexTracks;  // used instead of AnimTracks when not empty

  MotionChunk() = default;
  MotionChunk(const MotionChunk& Other) { *this = Other; }
  // Each chunk owns its compressed tracks: they are copied slot by slot.
  MotionChunk& operator=(const MotionChunk& Other);
  ~MotionChunk();

  // The chunk's memory: what counting its serialization allocates, plus 8.
  INT CalculateMemFootprint();
  // Stored form (compressed tracks only from stored version 3). A track
  // count other than the set's bone count, or keys a reader cannot sample,
  // are the set's checks (UMeshAnimation::Serialize).
  friend FArchive& operator<<(FArchive& Ar, MotionChunk& C);
};

struct FMeshAnimNotify {
  FLOAT Time = 0.f;  // normalised frame of the sequence
  FName FunctionName;  // old packages: a script function (upgraded on load)
  UAnimNotify* NotifyObject = nullptr;
  friend FArchive& operator<<(FArchive& Ar, FMeshAnimNotify& N);
};

struct FMeshAnimSeq {
  FName SeqName;
  TArray<FName> SeqGroups;
  INT StartFrame = 0;
  INT FrameCount = 0;
  FLOAT Rate = 30.f;  // frames per second
  TArray<FMeshAnimNotify> Notifies;
  FLOAT SeqExtra = 0.f;
  FLOAT UpdateSkipDistance = 1500.f;
  BYTE MaxUpdateSkip = 4;

  // Turns every notify that names a function and has no object into a
  // script notify (made in Outer) calling that function.
  void UpdateOldNotifies(UObject* Outer);
  // Stored in an order of its own: skip settings first, rate last.
  friend FArchive& operator<<(FArchive& Ar, FMeshAnimSeq& S);
};

// Import data of the tools; not used by the game.
struct AnimImportHelpObject {
  TArray<INT> ImportBones;
  TArray<INT> ImportKeys;
  TArray<INT> ImportSequences;
  FLOAT ImportScale = 0.f;
};

struct SortSeqTag {
  FName Name;
  INT Index;
};
// 1 when A's name sorts after B's, -1 before, 0 equal; case ignored.
INT CompareSequenceName(const SortSeqTag* A, const SortSeqTag* B);

class UMeshAnimation : public UObject {
  DECLARE_CLASS(UMeshAnimation, UObject, 0x40, "Engine")

public:
  INT AnimVersion;
  TArrayNoInit<FNamedBone> RefBones;  // in track order
  TArrayNoInit<MotionChunk> MotionChunks;  // chunk i belongs to sequence i
  TArrayNoInit<FMeshAnimSeq> Sequences;
  AnimImportHelpObject* DigestHelper;  // made on demand; not stored

  virtual ~UMeshAnimation() { ConditionalDestroy(); }
  void Destroy() override;
  // Damaged sets (chunk and sequence counts that differ, a chunk whose
  // track count is not the bone count, keys a reader cannot sample) set the
  // archive's error flag.
  void Serialize(FArchive& Ar) override;
  // Upgrades function-named notifies to script notifies beside the set.
  void PostLoad() override;

  // Operations the set adds, in slot order.
  // The first sequence named Name; null when none.
  virtual FMeshAnimSeq* GetAnimSeq(FName Name);
  virtual void InitForDigestion();
  // The chunk of the first sequence named Name; null when none.
  virtual MotionChunk* GetMovement(FName Name);
  // Moves and turns the root track of the last sequence named Name by
  // Adjust (tools); 0 when there is no such sequence.
  virtual INT AdjustMovement(FName Name, FCoords Adjust);
  // Re-targets the set onto Template's bones; bones it lacks take Mesh's
  // reference pose where Mesh knows them.
  virtual void ConformBones(UMeshAnimation* Template, USkeletalMesh* Mesh);
  virtual INT MemFootprint();
  // The footprint of the last sequence named Name's chunk; 0 when none.
  virtual INT SequenceMemFootprint(FName Name);
  virtual void ReportMemoryFootprint(FILE* File, INT Arg) {}
  // Sorts sequences (with their chunks) by name; the count, 0 when refused.
  virtual INT SortSequencesByName();
  // Swaps two neighbouring sequences with their chunks; To, or -1 when refused.
  virtual INT MoveSequenceByIndex(INT From, INT To);

private:
  INT LastSequenceIndex(FName Name) const;
  // Whether every chunk can be sampled for this set's bones.
  bool ChunksAreSound() const;
};

// Stores and loads nothing.
class UAnimation : public UObject {
  DECLARE_CLASS(UAnimation, UObject, 0x40, "Engine")

public:
  virtual ~UAnimation() { ConditionalDestroy(); }
  void Serialize(FArchive& Ar) override {}
};

// Samples track Track of Chunk at Time (key time). Compressed tracks take
// precedence and never keep root motion; a chunk without tracks gives a zero
// position and an all-zero rotation. With bRoot and a Channel, an analog
// track keeps the channel's root-motion bookkeeping (continuing smoothly
// across a restart). Returns 1 when an analog sample lay in the wrap from the
// last key back to key 0 (always for a single key), else 0.
INT GetTrackRotPos(const MotionChunk* Chunk, INT Track, FLOAT Time, FQuat& Rot, FVector& Pos,
                   USkeletalMeshInstance* Inst, INT bRoot, DWORD Task, MeshAnimChannel* Channel);

// GetTrackRotPos without root motion for Count tracks of a chunk of analog
// tracks (none compressed; every Tracks[i] one of its tracks): track
// Tracks[i] is sampled into Rots[Slots[i]] and Positions[Slots[i]]. One call
// per channel instead of one per bone.
void GetAnalogTracksRotPos(const MotionChunk& Chunk, FLOAT Time, const INT* Tracks, const INT* Slots, INT Count,
                           FQuat* Rots, FVector* Positions);

// The mesh-space frame of bone Bone of Mesh posed by Chunk at Time; Rots and
// Positions receive every bone's local pose (bones the linkup's map leaves
// out take the reference pose).
void SetupChannelPose(USkeletalMesh& Mesh, FCoords& Out, INT Bone, TArray<FQuat>& Rots, TArray<FVector>& Positions,
                      const MotionChunk* Chunk, MeshAnimLinkup* Linkup, FLOAT Time, USkeletalMeshInstance* Inst);
