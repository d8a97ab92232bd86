// The physics kit's support services (the Me family): the memory and pool
// tables through which the kit and its own objects allocate, the message
// level and handlers, quaternions (W, X, Y, Z), file streams and the asset
// database with its reader. Both the kit on ODE and the tests' fake kit
// use this one implementation. Main thread only. Any layer may include it.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <new>
#include <utility>

// The kit's memory interface. The engine fills it at its start-up; until
// then it allocates from the C runtime. Every object of the kit comes from it
// (ODE keeps its own allocator).
struct FMeMemoryAPI {
  void* (*Create)(unsigned long Size);
  void* (*CreateZeroed)(unsigned long Size);
  void* (*CreateAligned)(unsigned long Size, unsigned int Align);
  void (*Destroy)(void* Block);
  void (*DestroyAligned)(void* Block);
  void* (*Resize)(void* Block, unsigned long Size);
};
extern FMeMemoryAPI MeMemoryAPI;

// A pool of fixed-size structures, as the pool interface keeps it.
struct FMePool {
  int Type;
  int Used;
  int StructSize;
  int PoolSize;
  int Alignment;  // 0: none
};
struct FMePoolAPI {
  void (*Init)(FMePool* Pool, int PoolSize, int StructSize, int Alignment);
  void (*Destroy)(FMePool* Pool);
  void (*Reset)(FMePool* Pool);
  void* (*GetStruct)(FMePool* Pool);
  void (*PutStruct)(FMePool* Pool, void* Struct);
  int (*GetUsed)(FMePool* Pool);
  int (*GetUnused)(FMePool* Pool);
};
extern FMePoolAPI MePoolAPI;
// The pool interface's structures: one each from the memory interface
// (aligned when the pool has an alignment), counted while in use; a null
// structure put back is ignored.
void* MePoolMallocGetStruct(FMePool* Pool);
void MePoolMallocPutStruct(FMePool* Pool, void* Struct);

// Messages at or below this level are passed on by the handlers (0 errors
// only, 1 warnings, 2 information, 3 debugging).
extern int MeInfoLevel;
// A handler formats a message; a display shows a finished one.
typedef void (*MeMessageHandler)(int Level, const char* Format, va_list Args);
typedef void (*MeMessageDisplay)(int Level, const char* Text);
enum EMeMessageKind { ME_Info, ME_Warning, ME_Fatal, ME_Debug, ME_MessageKinds };
// Routes one kind of message; null restores the kit's own (which drops it).
void MeSetHandler(EMeMessageKind Kind, MeMessageHandler Handler);
void MeSetDisplay(EMeMessageKind Kind, MeMessageDisplay Display);
// Hands a message of one kind to its handler; the kit's own calls.
void MeMessage(EMeMessageKind Kind, int Level, const char* Format, ...);
// Shows a finished message through the display of its kind.
void MeShowMessage(EMeMessageKind Kind, int Level, const char* Text);

// Kit objects are made and freed through the memory interface.
template <typename T, typename... A>
T* MeNew(A&&... Args) {
  void* Block = MeMemoryAPI.Create(sizeof(T));
  return Block ? new (Block) T(std::forward<A>(Args)...) : nullptr;
}
template <typename T>
void MeDelete(T* Object) {
  if (Object) {
    Object->~T();
    MeMemoryAPI.Destroy(Object);
  }
}

// A standard allocator on the memory interface, for the storage inside kit
// objects: what a kit object holds lives where the object does, so objects
// still alive when the engine's heap goes are released with it.
template <typename T>
struct FMeAllocator {
  using value_type = T;
  FMeAllocator() = default;
  template <typename U>
  FMeAllocator(const FMeAllocator<U>&) {}
  T* allocate(size_t Count) {
    void* Block = MeMemoryAPI.Create(Count * sizeof(T));
    if (!Block)
      throw std::bad_alloc();
    return (T*)Block;
  }
  void deallocate(T* Block, size_t) { MeMemoryAPI.Destroy(Block); }
  template <typename U>
  bool operator==(const FMeAllocator<U>&) const {
    return true;
  }
};

// Quaternions are W, X, Y, Z.
typedef float MeVector3[3];
typedef float MeVector4[4];
typedef float MeMatrix4[4][4];
// Q = A then B (the Hamilton product B * A).
void MeQuaternionProduct(MeVector4 Q, const MeVector4 A, const MeVector4 B);
// Unit length; (1, 0, 0, 0) for a quaternion too short to normalise.
void MeQuaternionNormalise(MeVector4 Q);
// The rotation by Angle radians about the unit Axis.
void MeQuaternionMake(MeVector4 Q, const MeVector3 Axis, float Angle);
// V rotated by the unit quaternion Q into Out.
void MeQuaternionRotateVector3(MeVector3 Out, const MeVector4 Q, const MeVector3 V);
// Q turned by Angle radians about the unit Axis (applied after Q).
void MeQuaternionFiniteRotation(MeVector4 Q, const MeVector3 Axis, float Angle);
// The rotation rows of a kit transform (row i is the body's axis i in
// world space) from a unit quaternion, and back.
void MeQuaternionToTM(MeMatrix4 TM, const MeVector4 Q);
void MeTMToQuaternion(MeVector4 Q, const MeMatrix4 TM);
// A point or a direction of a transform's frame in the world, and a world
// point or direction in the frame (the rows taken as orthonormal).
void MeTMTransform(MeVector3 Out, const MeMatrix4 TM, const MeVector3 P);
void MeTMRotate(MeVector3 Out, const MeMatrix4 TM, const MeVector3 V);
void MeTMInverseTransform(MeVector3 Out, const MeMatrix4 TM, const MeVector3 P);
void MeTMInverseRotate(MeVector3 Out, const MeMatrix4 TM, const MeVector3 V);
// Two unit axes P and Q perpendicular to the unit N and to each other (P, Q,
// N right-handed).
void MeVector3PlaneSpace(const MeVector3 N, MeVector3 P, MeVector3 Q);

// A disc file opened for reading (Mode 0; the path as the disc module takes
// it), whole in memory; null when it does not open or cannot be read.
struct FMeStream;
FMeStream* MeStreamOpen(const char* Path, int Mode);
void MeStreamClose(FMeStream* Stream);
// Its bytes.
const unsigned char* MeStreamData(const FMeStream* Stream, unsigned long* Size);

// The physics asset database and its reader of the asset files (the
// records and the format: KineticAssets.h).
struct FMeAssetDB;
struct FMeAssetDBXMLInput;
FMeAssetDB* MeAssetDBCreate();
void MeAssetDBDestroy(FMeAssetDB* DB);
// The number of assets the database holds.
int MeAssetDBGetAssetCount(const FMeAssetDB* DB);
FMeAssetDBXMLInput* MeAssetDBXMLInputCreate(FMeAssetDB* DB, void* Factory);
// Reads the stream's assets into the database; 1 when the file was read,
// 0 when it was refused whole (it then adds nothing).
int MeAssetDBXMLInputRead(FMeAssetDBXMLInput* Input, FMeStream* Stream);
// The same for a file's text already in memory.
int MeAssetDBXMLInputReadText(FMeAssetDBXMLInput* Input, const char* Text, unsigned long Size);
void MeAssetDBXMLInputDestroy(FMeAssetDBXMLInput* Input);
