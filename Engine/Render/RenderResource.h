// The engine's render resources beyond the core's: shader instances, and the
// package-loadable resource objects (URenderResource and its subclasses),
// which only loading makes and no engine code reads after it. Engine code may
// include it.
#pragma once

#include "Core/Foundation/MathTypes.h"
#include "Core/Foundation/RenderResource.h"
#include "Core/Foundation/String.h"
#include "Core/Object/Object.h"

class UZulVertexShader;
class UZulPixelShader;

// A shader instance, built from a vertex shader object or from a pixel shader
// object, never both. It flushes from the device as a vertex shader when it
// holds a vertex shader object and as a pixel shader otherwise.
class FShader : public FRenderResource {
public:
  FShader(FRenderResourceType InType, UZulVertexShader* InVertexShader, UZulPixelShader* InPixelShader)
      : FRenderResource(InType), VertexShader(InVertexShader), PixelShader(InPixelShader) {}
  ~FShader() override { FlushFromDevice(VertexShader ? CH_VertexShader : CH_PixelShader); }

  DWORD ShaderWord = 0;
  // Object pointers at the host's size.
  UZulVertexShader* VertexShader;
  UZulPixelShader* PixelShader;
  INT ShaderValue = 0;
};

// A vertex shader instance for a number of dynamic lights (its variant).
class FVertexShader : public FShader {
public:
  // The id comes from the shader object's name text (0 without an object).
  FVertexShader(UZulVertexShader* Shader, INT InVariant);

  INT ShaderId;
  INT Variant;
};

class FPixelShader : public FShader {
public:
  explicit FPixelShader(UZulPixelShader* Shader);

  INT ShaderId;
};

// Package-loadable resources. Stored form: the object's properties, then one
// dropped word in packages below licensee version 9.
class URenderResource : public UObject {
  DECLARE_ABSTRACT_CLASS(URenderResource, UObject, CLASS_Abstract, "Engine")

public:
  INT Revision;

  URenderResource() { Revision = 1; }
  virtual ~URenderResource() { ConditionalDestroy(); }
  void Serialize(FArchive& Ar) override;
};

// Stored after the resource's part: ItemSize, StreamFlags and StreamType as
// three words, then the subclass's array.
class UVertexStreamBase : public URenderResource {
  DECLARE_ABSTRACT_CLASS(UVertexStreamBase, URenderResource, CLASS_Abstract, "Engine")

public:
  INT ItemSize;
  DWORD StreamFlags;
  DWORD StreamType;

  UVertexStreamBase() { StreamFlags = 0; }
  virtual ~UVertexStreamBase() { ConditionalDestroy(); }
  void Serialize(FArchive& Ar) override;

  // The first element of the subclass's array.
  virtual void* GetData() = 0;
  // Element count times the element size.
  virtual INT GetDataSize() = 0;
};

// A colour stored with its bytes turned: file bytes 0 to 3 are memory bytes
// 1, 2, 3, 0.
struct FColorHack {
  BYTE Bytes[4];
  friend FArchive& operator<<(FArchive& Ar, FColorHack& Color);
};
struct FUV2Data {
  FLOAT U, V;
  friend FArchive& operator<<(FArchive& Ar, FUV2Data& Data) { return Ar << Data.U << Data.V; }
};
// Ten and eleven 32-bit values, kept as loaded.
struct FPosNormTexData {
  DWORD Values[10];
  friend FArchive& operator<<(FArchive& Ar, FPosNormTexData& Data);
};
struct FUntransformedVertex {
  DWORD Values[11];
  friend FArchive& operator<<(FArchive& Ar, FUntransformedVertex& Data);
};
struct FSkinVertex {
  DWORD Values[16];
  friend FArchive& operator<<(FArchive& Ar, FSkinVertex& Data);
};
static_assert(sizeof(FColorHack) == 4 && sizeof(FUV2Data) == 8 && sizeof(FPosNormTexData) == 40 &&
                  sizeof(FUntransformedVertex) == 44 && sizeof(FSkinVertex) == 64,
              "element sizes");

// A vertex stream object of elements T, ItemSize sizeof(T), of stream type Kind.
template <class T, DWORD Kind>
class TVertexStreamObject : public UVertexStreamBase {
public:
  TArrayNoInit<T> Data;

  TVertexStreamObject() {
    ItemSize = INT(sizeof(T));
    StreamType = Kind;
  }
  void Serialize(FArchive& Ar) override {
    UVertexStreamBase::Serialize(Ar);
    Ar << Data;
  }
  void* GetData() override { return Data.GetData(); }
  INT GetDataSize() override { return Data.Num() * INT(sizeof(T)); }
};

class UVertexStreamVECTOR : public TVertexStreamObject<FVector, 1> {
  DECLARE_CLASS(UVertexStreamVECTOR, UVertexStreamBase, 0, "Engine")
public:
  virtual ~UVertexStreamVECTOR() { ConditionalDestroy(); }
};
class UVertexStreamCOLOR : public TVertexStreamObject<FColorHack, 2> {
  DECLARE_CLASS(UVertexStreamCOLOR, UVertexStreamBase, 0, "Engine")
public:
  virtual ~UVertexStreamCOLOR() { ConditionalDestroy(); }
};
class UVertexStreamUV : public TVertexStreamObject<FUV2Data, 3> {
  DECLARE_CLASS(UVertexStreamUV, UVertexStreamBase, 0, "Engine")
public:
  virtual ~UVertexStreamUV() { ConditionalDestroy(); }
};
class UVertexBuffer : public TVertexStreamObject<FUntransformedVertex, 4> {
  DECLARE_CLASS(UVertexBuffer, UVertexStreamBase, 0, "Engine")
public:
  virtual ~UVertexBuffer() { ConditionalDestroy(); }
};
class UVertexStreamPosNormTex : public TVertexStreamObject<FPosNormTexData, 5> {
  DECLARE_CLASS(UVertexStreamPosNormTex, UVertexStreamBase, 0, "Engine")
public:
  virtual ~UVertexStreamPosNormTex() { ConditionalDestroy(); }
};

// Stored after the resource's part: the 16-bit indices.
class UIndexBuffer : public URenderResource {
  DECLARE_CLASS(UIndexBuffer, URenderResource, 0, "Engine")

public:
  TArrayNoInit<_WORD> Indices;

  virtual ~UIndexBuffer() { ConditionalDestroy(); }
  void Serialize(FArchive& Ar) override;
};

// Stored after the resource's part: the skin vertices.
class USkinVertexBuffer : public URenderResource {
  DECLARE_CLASS(USkinVertexBuffer, URenderResource, 0, "Engine")

public:
  TArrayNoInit<FSkinVertex> Vertices;

  virtual ~USkinVertexBuffer() { ConditionalDestroy(); }
  void Serialize(FArchive& Ar) override;
};
