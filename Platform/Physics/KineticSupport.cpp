/*
 * Supplies replaceable memory and pool tables, message routing, quaternion and transform
 * arithmetic, and the path from a disc file to the asset database. Objects made with MeNew come
 * from MeMemoryAPI and go back through it, so a table put in later must be able to free blocks of
 * the earlier one if such objects are still alive. A stream holds a whole file, and the reader
 * hands its bytes to MeFAssetsParse together with the database's asset list. In a transform, rows
 * 0 to 2 are the axes and row 3 is the origin.
 */
#include "Platform/Physics/KineticSupport.h"
#include "Platform/Physics/KineticAssets.h"

#include "Platform/DVD/DVD.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A size of zero gives null here, not whatever malloc would return for it.
void* RuntimeCreate(unsigned long Size) { return Size ? std::malloc(Size) : nullptr; }
void* RuntimeCreateZeroed(unsigned long Size) { return Size ? std::calloc(1, Size) : nullptr; }
void* RuntimeCreateAligned(unsigned long Size, unsigned int Align) {
  // aligned_alloc wants a multiple of the alignment, so 20 bytes at 16 become 32; Align must not
  // be zero.
  return std::aligned_alloc(Align, (Size + Align - 1) / Align * Align);
}
void RuntimeDestroy(void* Block) { std::free(Block); }
void* RuntimeResize(void* Block, unsigned long Size) { return std::realloc(Block, Size); }

// Only the figures are recorded; structures are allocated one at a time when asked for.
void PoolInit(FMePool* Pool, int PoolSize, int StructSize, int Alignment) {
  *Pool = FMePool{2, 0, StructSize, PoolSize, Alignment};
}
void PoolNothing(FMePool*) {}
int PoolUsed(FMePool* Pool) { return Pool->Used; }
int PoolUnused(FMePool* Pool) { return Pool->PoolSize - Pool->Used; }

// The kit's own handlers drop every message.
void DropMessage(int, const char*, va_list) {}
void DropDisplay(int, const char*) {}
// No entry starts as null, and the setters replace null with the dropping function, so the calls
// below need no check.
MeMessageHandler GHandlers[ME_MessageKinds] = {DropMessage, DropMessage, DropMessage, DropMessage};
MeMessageDisplay GDisplays[ME_MessageKinds] = {DropDisplay, DropDisplay, DropDisplay, DropDisplay};

}  // namespace

// RuntimeDestroy fills both release entries because free also takes blocks from aligned_alloc.
FMeMemoryAPI MeMemoryAPI = {RuntimeCreate,      RuntimeCreateZeroed, RuntimeCreateAligned,
                            RuntimeDestroy,  RuntimeDestroy,   RuntimeResize};
FMePoolAPI MePoolAPI = {PoolInit, PoolNothing, PoolNothing, MePoolMallocGetStruct, MePoolMallocPutStruct,
                        PoolUsed, PoolUnused};

void* MePoolMallocGetStruct(FMePool* Pool) {
  // MePoolMallocPutStruct makes the same choice from Alignment, which must therefore not change
  // while structures are out.
  void* S = Pool->Alignment ? MeMemoryAPI.CreateAligned(Pool->StructSize, Pool->Alignment)
                            : MeMemoryAPI.Create(Pool->StructSize);
  if (S)
    Pool->Used++;
  return S;
}

void MePoolMallocPutStruct(FMePool* Pool, void* S) {
  if (!S)
    return;
  if (Pool->Alignment)
    MeMemoryAPI.DestroyAligned(S);
  else
    MeMemoryAPI.Destroy(S);
  if (Pool->Used > 0)
    Pool->Used--;
}
int MeInfoLevel = 1;

void MeSetHandler(EMeMessageKind Kind, MeMessageHandler Handler) {
  GHandlers[Kind] = Handler ? Handler : DropMessage;
}
void MeSetDisplay(EMeMessageKind Kind, MeMessageDisplay Display) {
  GDisplays[Kind] = Display ? Display : DropDisplay;
}
void MeMessage(EMeMessageKind Kind, int Level, const char* Format, ...) {
  va_list Args;
  va_start(Args, Format);
  // The level is not compared with MeInfoLevel here; filtering is left to the handler.
  GHandlers[Kind](Level, Format, Args);
  va_end(Args);
}
void MeShowMessage(EMeMessageKind Kind, int Level, const char* Text) { GDisplays[Kind](Level, Text); }

void MeQuaternionProduct(MeVector4 Q, const MeVector4 A, const MeVector4 B) {
  // B * A: A's rotation first.
  const float W = B[0] * A[0] - B[1] * A[1] - B[2] * A[2] - B[3] * A[3];
  const float X = B[0] * A[1] + B[1] * A[0] + B[2] * A[3] - B[3] * A[2];
  const float Y = B[0] * A[2] - B[1] * A[3] + B[2] * A[0] + B[3] * A[1];
  const float Z = B[0] * A[3] + B[1] * A[2] - B[2] * A[1] + B[3] * A[0];
  // All four results exist before the first write, so Q may be the same array as A or B.
  Q[0] = W;
  Q[1] = X;
  Q[2] = Y;
  Q[3] = Z;
}

void MeQuaternionNormalise(MeVector4 Q) {
  const float L = std::sqrt(Q[0] * Q[0] + Q[1] * Q[1] + Q[2] * Q[2] + Q[3] * Q[3]);
  if (L < 1e-6f) {
    Q[0] = 1.f;
    Q[1] = Q[2] = Q[3] = 0.f;
    return;
  }
  for (int i = 0; i < 4; i++)
    Q[i] /= L;
}

void MeQuaternionMake(MeVector4 Q, const MeVector3 Axis, float Angle) {
  // The quaternion holds half the angle; half a turn about Z gives about (0, 0, 0, 1).
  const float S = std::sin(Angle * 0.5f);
  Q[0] = std::cos(Angle * 0.5f);
  Q[1] = Axis[0] * S;
  Q[2] = Axis[1] * S;
  Q[3] = Axis[2] * S;
}

void MeVector3PlaneSpace(const MeVector3 N, MeVector3 P, MeVector3 Q) {
  // P in the plane of the two largest components of N, which keeps it well
  // away from N.
  if (std::fabs(N[2]) > 0.7071f) {
    const float S = 1.f / std::sqrt(N[1] * N[1] + N[2] * N[2]);
    P[0] = 0.f;
    P[1] = -N[2] * S;
    P[2] = N[1] * S;
  } else {
    // For a unit N, this branch leaves N[0] and N[1] squares summing to about 0.5 or more, so the
    // root is well away from zero.
    const float S = 1.f / std::sqrt(N[0] * N[0] + N[1] * N[1]);
    P[0] = -N[1] * S;
    P[1] = N[0] * S;
    P[2] = 0.f;
  }
  // Q is N x P, of unit length since both are perpendicular units: N = (0, 0, 1) gives P = (0, -1,
  // 0) and Q = (1, 0, 0).
  Q[0] = N[1] * P[2] - N[2] * P[1];
  Q[1] = N[2] * P[0] - N[0] * P[2];
  Q[2] = N[0] * P[1] - N[1] * P[0];
}

void MeQuaternionRotateVector3(MeVector3 Out, const MeVector4 Q, const MeVector3 V) {
  // v' = v + 2w (u x v) + 2 u x (u x v), u the vector part.
  const float U[3] = {Q[1], Q[2], Q[3]};
  // C is u x v, and D below is u x C.
  const float C[3] = {U[1] * V[2] - U[2] * V[1], U[2] * V[0] - U[0] * V[2], U[0] * V[1] - U[1] * V[0]};
  const float D[3] = {U[1] * C[2] - U[2] * C[1], U[2] * C[0] - U[0] * C[2], U[0] * C[1] - U[1] * C[0]};
  float R[3];
  for (int i = 0; i < 3; i++)
    R[i] = V[i] + 2.f * (Q[0] * C[i] + D[i]);
  Out[0] = R[0];
  Out[1] = R[1];
  Out[2] = R[2];
}

void MeQuaternionFiniteRotation(MeVector4 Q, const MeVector3 Axis, float Angle) {
  MeVector4 Turn;
  MeQuaternionMake(Turn, Axis, Angle);
  const MeVector4 Old = {Q[0], Q[1], Q[2], Q[3]};
  MeQuaternionProduct(Q, Old, Turn);
  // Keeps rounding errors from building up when Q is turned again and again.
  MeQuaternionNormalise(Q);
}

void MeTMRotate(MeVector3 Out, const MeMatrix4 TM, const MeVector3 V) {
  // V is copied first so that Out may be the same array.
  const float X = V[0], Y = V[1], Z = V[2];
  for (int j = 0; j < 3; j++)
    Out[j] = X * TM[0][j] + Y * TM[1][j] + Z * TM[2][j];
}

void MeTMTransform(MeVector3 Out, const MeMatrix4 TM, const MeVector3 P) {
  MeTMRotate(Out, TM, P);
  for (int j = 0; j < 3; j++)
    Out[j] += TM[3][j];
}

void MeTMInverseRotate(MeVector3 Out, const MeMatrix4 TM, const MeVector3 V) {
  const float X = V[0], Y = V[1], Z = V[2];
  // With orthonormal rows the inverse is the transpose, so each component is a dot product with
  // one axis.
  for (int i = 0; i < 3; i++)
    Out[i] = X * TM[i][0] + Y * TM[i][1] + Z * TM[i][2];
}

void MeTMInverseTransform(MeVector3 Out, const MeMatrix4 TM, const MeVector3 P) {
  // The origin comes off before the rotation, the reverse of the order in MeTMTransform.
  const MeVector3 D = {P[0] - TM[3][0], P[1] - TM[3][1], P[2] - TM[3][2]};
  MeTMInverseRotate(Out, TM, D);
}

// Row 3 is left as it was, so the caller sets the origin. A quarter turn about Z (W = Z = 0.7071)
// makes row 0 about (0, 1, 0).
void MeQuaternionToTM(MeMatrix4 TM, const MeVector4 Q) {
  const float W = Q[0], X = Q[1], Y = Q[2], Z = Q[3];
  // Row i is the image of unit axis i.
  TM[0][0] = 1 - 2 * (Y * Y + Z * Z);
  TM[0][1] = 2 * (X * Y + W * Z);
  TM[0][2] = 2 * (X * Z - W * Y);
  TM[1][0] = 2 * (X * Y - W * Z);
  TM[1][1] = 1 - 2 * (X * X + Z * Z);
  TM[1][2] = 2 * (Y * Z + W * X);
  TM[2][0] = 2 * (X * Z + W * Y);
  TM[2][1] = 2 * (Y * Z - W * X);
  TM[2][2] = 1 - 2 * (X * X + Y * Y);
  TM[0][3] = TM[1][3] = TM[2][3] = 0.f;
}

void MeTMToQuaternion(MeVector4 Q, const MeMatrix4 TM) {
  // R[i][j] = TM[j][i]: the column form of the rotation.
  auto R = [&](int i, int j) { return TM[j][i]; };
  // The trace plus 1 is four times W squared. A positive trace means W is large enough to divide
  // by; the identity has trace 3, S = 4 and W = 1.
  const float Trace = R(0, 0) + R(1, 1) + R(2, 2);
  if (Trace > 0.f) {
    const float S = std::sqrt(Trace + 1.f) * 2.f;
    Q[0] = 0.25f * S;
    Q[1] = (R(2, 1) - R(1, 2)) / S;
    Q[2] = (R(0, 2) - R(2, 0)) / S;
    Q[3] = (R(1, 0) - R(0, 1)) / S;
  } else if (R(0, 0) > R(1, 1) && R(0, 0) > R(2, 2)) {
    // Otherwise the largest diagonal entry picks the component to divide by, which keeps S away
    // from zero. Half a turn about X has diagonal 1, -1, -1, so S = 4 and Q = (0, 1, 0, 0).
    const float S = std::sqrt(1.f + R(0, 0) - R(1, 1) - R(2, 2)) * 2.f;
    Q[0] = (R(2, 1) - R(1, 2)) / S;
    Q[1] = 0.25f * S;
    Q[2] = (R(0, 1) + R(1, 0)) / S;
    Q[3] = (R(0, 2) + R(2, 0)) / S;
  } else if (R(1, 1) > R(2, 2)) {
    const float S = std::sqrt(1.f + R(1, 1) - R(0, 0) - R(2, 2)) * 2.f;
    Q[0] = (R(0, 2) - R(2, 0)) / S;
    Q[1] = (R(0, 1) + R(1, 0)) / S;
    Q[2] = 0.25f * S;
    Q[3] = (R(1, 2) + R(2, 1)) / S;
  } else {
    const float S = std::sqrt(1.f + R(2, 2) - R(0, 0) - R(1, 1)) * 2.f;
    Q[0] = (R(1, 0) - R(0, 1)) / S;
    Q[1] = (R(0, 2) + R(2, 0)) / S;
    Q[2] = (R(1, 2) + R(2, 1)) / S;
    Q[3] = 0.25f * S;
  }
  MeQuaternionNormalise(Q);
}

struct FMeStream {
  std::vector<unsigned char> Bytes;
};

FMeStream* MeStreamOpen(const char* Path, int Mode) {
  if (!Path || Mode != 0)
    return nullptr;
  DVDFileInfo Info;
  if (!DVDOpen(Path, &Info))
    return nullptr;
  FMeStream* Stream = MeNew<FMeStream>();
  const uint32_t Length = DVDGetLength(&Info);
  // The disc reads whole 32-byte units into 32-byte aligned memory.
  const uint32_t Rounded = (Length + 31) / 32 * 32;
  // A file of 100 bytes gets a 128-byte buffer; only the first 100 are kept in the stream.
  void* Buffer = Rounded ? std::aligned_alloc(32, Rounded) : nullptr;
  if (Stream && Buffer && DVDRead(&Info, Buffer, (int32_t)Rounded, 0) >= (int32_t)Length)
    Stream->Bytes.assign((const unsigned char*)Buffer, (const unsigned char*)Buffer + Length);
  else if (Length) {
    // Reached only when a file with content fails; an empty file needs no buffer and still gives a
    // stream, with no bytes.
    MeDelete(Stream);
    Stream = nullptr;
  }
  // The buffer came straight from the C runtime, so it must not go back through MeMemoryAPI.
  std::free(Buffer);
  DVDClose(&Info);
  return Stream;
}

void MeStreamClose(FMeStream* Stream) { MeDelete(Stream); }

const unsigned char* MeStreamData(const FMeStream* Stream, unsigned long* Size) {
  *Size = Stream ? Stream->Bytes.size() : 0;
  // The bytes belong to the stream and are gone once it is closed.
  return Stream ? Stream->Bytes.data() : nullptr;
}

// Assets are held by value, so pointers from the lookups can dangle once a later read makes the
// list grow.
struct FMeAssetDB {
  std::vector<FMeFAsset> Assets;
};
// The reader only borrows DB: destroying the reader leaves the database alone, and the database
// must outlive its use here.
struct FMeAssetDBXMLInput {
  FMeAssetDB* DB;
  void* Factory;
  std::string Error;  // why the last file was refused
};

FMeAssetDB* MeAssetDBCreate() { return MeNew<FMeAssetDB>(); }
void MeAssetDBDestroy(FMeAssetDB* DB) { MeDelete(DB); }
int MeAssetDBGetAssetCount(const FMeAssetDB* DB) { return DB ? (int)DB->Assets.size() : 0; }

// Searches from the front, so the first of several assets with the same name is returned.
const FMeFAsset* MeAssetDBLookupAssetByName(const FMeAssetDB* DB, const char* Name) {
  if (DB && Name)
    for (const FMeFAsset& A : DB->Assets)
      if (A.Name == Name)
        return &A;
  return nullptr;
}

const FMeFAsset* MeAssetDBGetAsset(const FMeAssetDB* DB, int Index) {
  return DB && Index >= 0 && Index < (int)DB->Assets.size() ? &DB->Assets[Index] : nullptr;
}

FMeAssetDBXMLInput* MeAssetDBXMLInputCreate(FMeAssetDB* DB, void* Factory) {
  return MeNew<FMeAssetDBXMLInput>(FMeAssetDBXMLInput{DB, Factory, {}});
}

// A file that cannot be used whole adds none of its assets.
int MeAssetDBXMLInputRead(FMeAssetDBXMLInput* Input, FMeStream* Stream) {
  if (!Input || !Input->DB || !Stream)
    return 0;
  // The bytes carry no terminating zero, so the size has to go with them.
  return MeAssetDBXMLInputReadText(Input, (const char*)Stream->Bytes.data(), Stream->Bytes.size());
}

int MeAssetDBXMLInputReadText(FMeAssetDBXMLInput* Input, const char* Text, unsigned long Size) {
  if (!Input || !Input->DB || !Text)
    return 0;
  // Cleared so that an earlier file's message is not taken for this one's.
  Input->Error.clear();
  return MeFAssetsParse(Text, Size, Input->DB->Assets, Input->Error);
}

// The text belongs to the reader and holds only until its next read or its destruction.
const char* MeAssetDBXMLInputGetError(const FMeAssetDBXMLInput* Input) { return Input ? Input->Error.c_str() : ""; }

void MeAssetDBXMLInputDestroy(FMeAssetDBXMLInput* Input) { MeDelete(Input); }
