// The static mesh's upkeep after load: the choice of a section's material,
// the one-time trimming of streams no material needs, the byte normals as
// floats, precaching, the rebuild after an edit, and the sphere groups and
// alpha curves of per-vertex distance fading.
#include "Engine/World/StaticMesh.h"

#include "Core/Foundation/MemStack.h"
#include "Core/Foundation/Stripify.h"
#include "Engine/Actors/Actor.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/RenderResource.h"
#include "Engine/Render/ShaderMaterial.h"

namespace {

// Pixel programs whose texture set-up ignores vertex colours: 3, 9 to 14,
// 19 to 37, 56 and the few above 127 listed; every other program reads them.
bool IgnoresVertexColors(INT Program) {
  // A program that neither test names counts as reading colours, so an entry left out here costs
  // memory and does not strip a stream that is still needed.
  static const INT Ignoring[] = {3, 56, 128, 133, 138, 154, 155, 158, 163, 216, 218, 220, 221};
  if ((Program >= 9 && Program <= 14) || (Program >= 19 && Program <= 37))
    return true;
  for (INT N : Ignoring)
    if (Program == N)
      return true;
  return false;
}

// The vertex function that reads a tangent stream.
constexpr BYTE TangentFunction = 14;

}  // namespace

// The actor's skin wins, then the mesh's own material, then the default one. An index past the end
// of Materials or an empty slot falls through to the default, which lets UpdateStreams ask for
// indices the mesh has no material for.
UMaterial* UStaticMesh::GetSkin(AActor* Owner, INT Index) {
  if (Owner)
    if (UMaterial* Skin = Owner->GetSkin(Index))
      return Skin;
  if (Index >= 0 && Index < Materials.Num() && Materials(Index).Material)
    return Materials(Index).Material;
  return UMaterial::DefaultMaterial();
}

void UStaticMesh::UpdateStreams(AActor* Owner) {
  if (!bUpdateStreams)
    return;
  // Cleared before the section test, so a mesh without sections is not looked at again either. The
  // Owner of this first call decides for the mesh, as later calls return above.
  bUpdateStreams = 0;
  if (!Sections.Num())
    return;
  bNoVertexColors = 0;
  UBOOL bNeedColors = 0;
  // The longer list sets the range: with 2 materials and an actor with 3 skins, indices 0 to 2 are
  // looked up.
  const INT Count = Max(Materials.Num(), Owner ? Owner->Skins.Num() : 0);
  for (INT i = 0; i < Count; i++) {
    UZulShaderMaterial* M = Cast<UZulShaderMaterial>(GetSkin(Owner, i));
    UZulPixelShader* Pixel = M && M->Shader && M->Shader->PixelShaders.Num() ? M->Shader->PixelShaders(0) : nullptr;
    // A material that is no shader material, or has no first pixel shader, gives no program to
    // judge by, so the colours stay.
    if (!Pixel) {
      bNeedColors = 1;
      continue;
    }
    if (!Pixel->Instance)
      continue;  // no compiled program: decides nothing
    const INT Program = Pixel->Instance->ShaderId;
    if (!IgnoresVertexColors(Program))
      bNeedColors = 1;
    // Both streams are shared by the mesh's sections, so one material with this program empties
    // them for the whole mesh.
    if (Program == 226) {
      NormalStream_ORB.Vertices.Empty();
      TangentStream.Vertices.Empty();
    }
  }
  // One material that reads colours is enough to keep the stream; bNoVertexColors is set together
  // with the emptying, so the flag and the stream agree.
  if (!bNeedColors) {
    bNoVertexColors = 1;
    ColorStream.Vertices.Empty();
  }
}

// Vertex v's normal starts at float v * 3. The array lies on GMem, so it lasts until the mark
// around the call is popped and must not be freed or kept beyond that.
FLOAT* UStaticMesh::DecodeNormalStream() {
  const INT Num = NormalStream_ORB.Vertices.Num();
  if (!Num)
    return nullptr;
  FLOAT* Normals = NewZeroed<FLOAT>(GMem, Num * 3, 16);
  for (INT v = 0; v < Num; v++) {
    const FVector N = NormalStream_ORB.Vertices(v).Decode();
    Normals[v * 3] = N.X;
    Normals[v * 3 + 1] = N.Y;
    Normals[v * 3 + 2] = N.Z;
  }
  return Normals;
}

// Empty streams are passed over, so running UpdateStreams first spares the device the streams it
// drops.
void UStaticMesh::Precache(FRenderInterface* RI) {
  if (!RI)
    return;
  if (VertexStream.Vertices.Num())
    RI->LoadResource(&VertexStream);
  if (NormalStream_ORB.Vertices.Num())
    RI->LoadResource(&NormalStream_ORB);
  if (TangentStream.Vertices.Num())
    RI->LoadResource(&TangentStream);
  for (INT i = 0; i < UVStreams_LUMEN.Num(); i++)
    if (UVStreams_LUMEN(i).Vertices.Num())
      RI->LoadResource(&UVStreams_LUMEN(i));
  if (ColorStream.Vertices.Num())
    RI->LoadResource(&ColorStream);
  if (IndexBuffer.Indices.Num())
    RI->LoadResource(&IndexBuffer);
}

// Looks at the mesh's own materials, not at an actor's skins, and stops at the first pass that
// reads tangents.
void UStaticMesh::isTangentStreamNeeded(INT* Needed) const {
  if (!Needed)
    return;
  *Needed = 0;
  for (INT i = 0; i < Materials.Num() && !*Needed; i++) {
    UZulShaderMaterial* M = Cast<UZulShaderMaterial>(Materials(i).Material);
    UZulShader* Shader = M ? M->Shader : nullptr;
    // A shader whose first vertex shader is null is passed over whole, its later passes included.
    if (!Shader || !Shader->VertexShaders.Num() || !Shader->VertexShaders(0))
      continue;
    // NumPasses is stored apart from the array, so both limit the index.
    for (INT Pass = 0; Pass < Shader->NumPasses && Pass < Shader->VertexShaders.Num() && !*Needed; Pass++) {
      // The vertex shader's byte list (ShaderData) names its input vertex functions.
      const UZulVertexShader* Vertex = Shader->VertexShaders(Pass);
      if (Vertex && Vertex->ShaderData.FindItemIndex(TangentFunction) != INDEX_NONE)
        *Needed = 1;
    }
  }
}

void UStaticMesh::PostEditChange() {
  UPrimitive::PostEditChange();
  UBOOL bRebuild = 0;
  for (INT i = 0; i < Materials.Num(); i++) {
    FStaticMeshMaterial& M = Materials(i);
    // The old values are those of the last edit. They are brought up to date whether or not they
    // differ, so one change asks for one rebuild.
    if (M.EnableCollision != M.OldEnableCollision || M.DisableCastShadows != M.OldDisableCastShadows)
      bRebuild = 1;
    M.OldEnableCollision = M.EnableCollision;
    M.OldDisableCastShadows = M.DisableCastShadows;
  }
  INT bTangents = 0;
  isTangentStreamNeeded(&bTangents);
  // Counts in both directions: tangents present but not needed, or needed but absent.
  if ((TangentStream.Vertices.Num() != 0) != (bTangents != 0))
    bRebuild = 1;
  if (bRebuild)
    Build();
}

// The derived streams are copied whole from their sources, which also refills a NormalStream_ORB
// that UpdateStreams emptied.
void UStaticMesh::Build() {
  BuildStrips();
  NormalStream_LUMEN = NormalStream;
  TangentStream_LUMEN = TangentStream;
  NormalStream_ORB = NormalStream;
  GenerateLUMENUVStreams();
  ValidateUVCompression();
}

void UStaticMesh::BuildStrips() {
  // With neither form allowed there would be nothing to build, so lists become the default.
  if (!(StaticMeshFlags & (bAllowTriStrip | bAllowTriList)))
    StaticMeshFlags |= bAllowTriList;
  TArray<_WORD> NewIndices;
  for (INT s = 0; s < Sections.Num(); s++) {
    FStaticMeshSection& Section = Sections(s);
    Section.IsStrip = 0;
    const INT NumList = Section.NumTriangles * 3;
    // The old start must be read before FirstIndex is overwritten below. IndexBuffer itself stays
    // unchanged until the loop ends, as later sections still read from it.
    const INT First = Section.FirstIndex;
    // A section past the index buffer gives nothing to the builder.
    const INT Available = Clamp(IndexBuffer.Indices.Num() - First, 0, NumList);
    const _WORD* List = Available ? &IndexBuffer.Indices(First) : nullptr;
    UBOOL bDone = 0;
    if (StaticMeshFlags & bAllowTriStrip) {
      DWORD Num = 0;
      _WORD* Strip = nullptr;
      Stripify(DWORD(Available), List, &Num, &Strip, 0);
      // A strip of Num indices draws Num - 2 triangles. Four triangles take 12 indices as a list;
      // a strip of 6 is shorter, so it is taken with NumPrimitives 4. Where lists are not allowed
      // the strip need not be shorter.
      if (Strip && Num > 2 && (!(StaticMeshFlags & bAllowTriList) || INT(Num) < Available)) {
        Section.IsStrip = 1;
        Section.FirstIndex = _WORD(NewIndices.Num());
        Section.NumPrimitives = _WORD(Num - 2);
        for (DWORD i = 0; i < Num; i++)
          NewIndices.AddItem(Strip[i]);
        bDone = 1;
      }
      appFree(Strip);
    }
    if (!bDone) {
      DWORD Num = 0;
      _WORD* Ordered = nullptr;
      // A strip that was not taken leads here. The builder is asked for an ordered list if lists
      // are allowed; otherwise the section's own indices are copied.
      if (StaticMeshFlags & bAllowTriList)
        Stripify(DWORD(Available), List, &Num, &Ordered, 2);
      // Starts are kept as 16-bit values, so a section has to begin below index 65536 of the new
      // buffer.
      Section.FirstIndex = _WORD(NewIndices.Num());
      // The builder gave nothing: the section keeps its own list.
      const _WORD* Source = Ordered && Num ? Ordered : List;
      const INT Copy = Ordered && Num ? INT(Num) : Available;
      for (INT i = 0; i < Copy; i++)
        NewIndices.AddItem(Source[i]);
      appFree(Ordered);
    }
  }
  IndexBuffer.Indices = NewIndices;
  // The new revision marks copies of the old indices as out of date.
  IndexBuffer.IncRevision();
}

// ---- Distance fade -----------------------------------------------------------

void UStaticMesh::CreateBoundingSphereArray(FLOAT Radius, FLOAT GrowDistance) {
  // The groups are built once; a later call with another radius or grow distance changes nothing.
  if (BoundingSphereGroup)
    return;
  BoundingSphereGroup = new FBoundingSphereSubGroup;
  FBoundingSphereSubGroup& Group = *BoundingSphereGroup;
  const INT Num = VertexStream.Vertices.Num();
  Group.VertexToSphere.AddZeroed(Num);
  if (Radius == 0.f)
    Radius = 500.f;
  // Kept squared to compare with squared distances; the default 1000000 stands for 1000 units.
  const FLOAT GrowLimit = GrowDistance != 0.f ? GrowDistance * GrowDistance : 1000000.f;
  for (INT v = 0; v < Num; v++) {
    const FVector& P = VertexStream.Vertices(v);
    INT Taken = INDEX_NONE, Nearest = INDEX_NONE;
    FLOAT NearestDist = 0.f;
    for (INT s = 0; s < Group.Spheres.Num(); s++) {
      const FSphere& S = Group.Spheres(s);
      // The first sphere that holds the vertex ends the search, so the grouping depends on the
      // order of the vertices.
      if (S.Contains(P)) {
        Taken = s;
        break;
      }
      const FLOAT D = (P - FVector(S)).SizeSquared();
      if (Nearest == INDEX_NONE || D <= NearestDist) {
        Nearest = s;
        NearestDist = D;
      }
    }
    if (Taken == INDEX_NONE) {
      // The nearest sphere grows just far enough to reach the vertex, its centre unmoved. With the
      // default limit, a vertex 800 units from the centre gives 640000 and the radius becomes 800;
      // at 1200 units, 1440000 is over the limit and a new sphere starts at the vertex.
      if (Nearest != INDEX_NONE && NearestDist < GrowLimit) {
        Group.Spheres(Nearest).W = appSqrt(NearestDist);
        Taken = Nearest;
      } else {
        Taken = Group.Spheres.AddItem(FSphere(P, Radius));
      }
    }
    Group.VertexToSphere(v) = _WORD(Taken);
  }
}

namespace {

// The linear fraction of the squared distance between the two squares,
// times 255 (Scale -255 with Base 255 for the normal curve), truncated with
// saturation and clamped to a byte.
BYTE FadeByte(const FVector& Centre, const FVector& ViewPoint, FLOAT NearSquared, FLOAT FarSquared, FLOAT Base,
              FLOAT Scale) {
  // With squares 10000 and 90000 (100 and 300 units), a centre 200 units away gives (40000 -
  // 10000) / 80000 = 0.375, so the normal curve yields 255 - 95.625, cut to 159.
  const FLOAT D2 = (Centre - ViewPoint).SizeSquared();
  const FLOAT Fraction = (D2 - NearSquared) / (FarSquared - NearSquared);
  // Equal distances divide by zero: the infinity saturates as the console's
  // conversion does, and NaN (at the view point) converts to the lowest.
  return BYTE(Clamp(appSaturatedTrunc(Base + Scale * Fraction), 0, 255));
}

}  // namespace

BYTE GetDistanceFadeAlpha(const FVector& Centre, const FVector& ViewPoint, FLOAT NearSquared, FLOAT FarSquared) {
  return FadeByte(Centre, ViewPoint, NearSquared, FarSquared, 255.f, -255.f);
}

BYTE GetInverseDistanceFadeAlpha(const FVector& Centre, const FVector& ViewPoint, FLOAT NearSquared,
                                 FLOAT FarSquared) {
  // Rises from 0 at the near distance to 255 at the far one.
  return FadeByte(Centre, ViewPoint, NearSquared, FarSquared, 0.f, 255.f);
}

void FBoundingSphereSubGroup::UpdateFadeValues(FStaticMeshDistanceFadeStream* Stream, const FVector& ViewPoint,
                                               FLOAT NearSquared, FLOAT FarSquared, bool Inverse) {
  // The alphas are worked out per sphere and then spread to the vertices, so vertices of one
  // sphere fade alike. The mark gives the scratch array back at the end.
  FMemMark Mark(GMem);
  BYTE* Alphas = NewZeroed<BYTE>(GMem, Max(Spheres.Num(), 1));
  for (INT s = 0; s < Spheres.Num(); s++)
    Alphas[s] = Inverse ? GetInverseDistanceFadeAlpha(Spheres(s), ViewPoint, NearSquared, FarSquared)
                        : GetDistanceFadeAlpha(Spheres(s), ViewPoint, NearSquared, FarSquared);
  if (!Stream->Vertices.Num())
    Stream->Vertices.AddZeroed(VertexToSphere.Num());
  // The stream is sized only while empty, so its length may differ from the vertex map's; the
  // shorter one limits the writes.
  const INT Num = Min(Stream->Vertices.Num(), VertexToSphere.Num());
  for (INT v = 0; v < Num; v++) {
    const INT s = VertexToSphere(v);
    Stream->Vertices(v).Value = s < Spheres.Num() ? Alphas[s] : 0;
  }
  Mark.Pop();
}
