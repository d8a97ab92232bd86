/*
 * Builds a two-room BSP model, saves it as a package on an in-memory disc, loads it back and draws
 * the loaded copy one section at a time. Get runs Load once; Load puts the memory disc in place,
 * has MakeMap build the model and BuildSections group its polygons by material, then gives each
 * loaded section a shader material and an index list. The nodes' iSection and iFirstVertex tie the
 * two halves together: BuildSections sets them, and Load reads them back after the round trip to
 * make the indices that Draw uses.
 */
#include "Tests/Support/GXFixtures/TestMapFrame.h"

#include <cmath>
#include <vector>

#include "Core/Foundation/CoreGlobals.h"
#include "Core/Foundation/FileLoad.h"
#include "Core/Foundation/FileManager.h"
#include "Core/Foundation/RunState.h"
#include "Core/Object/Linker.h"
#include "Core/Object/Object.h"
#include "Core/Object/ObjectTemplates.h"
#include "Core/Object/Package.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Render/Model.h"
#include "Engine/Render/RenderResource.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/Render/Texture.h"
#include "GXRender/GXRenderDevice.h"
#include "Tests/Support/EngineFixtures/EngineStart.h"
#include "Tests/Support/EngineFixtures/ModelBuilder.h"
#include "Tests/Support/MemoryFileManager.h"
#include "Tools/ScriptPackages/TexturePackage.h"

namespace {

// RF_Standalone is also the flag Load hands to SavePackage, which uses it to pick the objects that
// go into the file.
constexpr DWORD MapObjectFlags = RF_Public | RF_Standalone | RF_LoadForClient | RF_LoadForServer | RF_LoadForEdit;
constexpr FLOAT PieceSize = 29.f;
constexpr DWORD SectionShaderId = 40;  // the texture times the rasterised colour
// The directory and extension must match one of the search paths set in Load, and the base name is
// the package name used in the load.
const char* const MapFile = "../Maps/TestMapFrame.zulmap";

// One section per surface material: each node's polygon appended as vertices
// (texture coordinates from the surface's axes, one texture repeat per texture
// size in units), the node pointing at its section and first vertex. The
// vertices are gathered first and stored once: a section's array grown a few
// elements at a time would be copied over and over.
void BuildSections(UModel* Model) {
  Model->Sections.Empty();
  // Runs parallel to Model->Sections: entry s holds the vertices of section s, so both must grow
  // together.
  std::vector<std::vector<FBspVertex>> Vertices;
  for (INT n = 0; n < Model->Nodes.Num(); n++) {
    FBspNode& Node = Model->Nodes(n);
    // Set before the skip below, so a node that is not drawn keeps INDEX_NONE and Load passes over
    // it when it makes indices.
    Node.iSection = Node.iFirstVertex = INDEX_NONE;
    const FBspSurf& Surf = Model->Surfs(Node.iSurf);
    if (Node.NumVertices < 3 || !Surf.Material || (Surf.PolyFlags & PF_Portal))
      continue;
    INT s = 0;
    while (s < Model->Sections.Num() && Model->Sections(s).Material != Surf.Material) s++;
    // The search ran off the end, so this material has no section yet; s is already the index the
    // new one gets.
    if (s == Model->Sections.Num()) {
      FBspSection* Section = ::new (Model->Sections) FBspSection();
      Section->Material = Surf.Material;
      Vertices.emplace_back();
    }
    UTexture* Texture = Cast<UTexture>(Surf.Material);
    // A material that is not a plain texture has no size to read, so 64 units stand for one
    // repeat.
    const FLOAT USize = Texture ? FLOAT(Texture->USize) : 64.f, VSize = Texture ? FLOAT(Texture->VSize) : 64.f;
    Node.iSection = s;
    // Taken before the node's own vertices are appended: after two triangles in this section, the
    // third node starts at 6. Nodes share no vertices.
    Node.iFirstVertex = INT(Vertices[size_t(s)].size());
    Model->Sections(s).NumNodes++;
    const FVector& Base = Model->Points(Surf.pBase);
    for (INT v = 0; v < Node.NumVertices; v++) {
      FBspVertex Vertex;
      Vertex.Position = Model->Points(Model->Verts(Node.iVertPool + v).pVertex);
      Vertex.Normal = Model->Vectors(Surf.vNormal);
      // The dot product gives the distance from the surface's base point along the texture axis.
      // With a unit axis, a corner 128 units along it on a texture 64 wide gets U = 2.
      Vertex.U = ((Vertex.Position - Base) | Model->Vectors(Surf.vTextureU)) / USize;
      Vertex.V = ((Vertex.Position - Base) | Model->Vectors(Surf.vTextureV)) / VSize;
      Vertex.LightMapU = Vertex.LightMapV = 0.f;
      Vertices[size_t(s)].push_back(Vertex);
    }
  }
  for (INT s = 0; s < Model->Sections.Num(); s++) {
    auto& Stored = Model->Sections(s).Vertices.Vertices;
    Stored.Empty(INT(Vertices[size_t(s)].size()));
    for (const FBspVertex& Vertex : Vertices[size_t(s)]) Stored.AddItem(Vertex);
  }
}

// The map package in memory: the model, its surfaces naming the room textures.
UPackage* MakeMap(FString* Error) {
  // The textures are saved too: the map's surfaces import them from the disc.
  if (!WriteTexturePackage("../System/t_disctest.u", Error))
    return nullptr;
  // Named differently from the saved file, so that loading "TestMapFrame.Model0" does not name the
  // model still in memory here.
  UPackage* Map = UObject::CreatePackage(nullptr, "TestMapFrameSource");
  UModel* Model =
      (UModel*)UObject::StaticConstructObject(UModel::StaticClass(), Map, FName("Model0"), MapObjectFlags);
  FModelBuilder Builder = FModelBuilder::TwoRooms();
  Builder.MaxPieceSize = PieceSize;
  Builder.bTriangles = true;
  Builder.Build(Model);
  for (INT i = 0; i < Model->Surfs.Num(); i++) {
    FBspSurf& Surf = Model->Surfs(i);
    // Portal surfaces get no material; BuildSections leaves their nodes out, which keeps the
    // doorway open to view.
    if (!(Surf.PolyFlags & PF_Portal))
      Surf.Material = RoomTextureFacing(Model->Vectors(Surf.vNormal).Z);
  }
  // Must follow the loop above, since sections are keyed by the surfaces' materials.
  BuildSections(Model);
  return Map;
}

// The camera: in the first room near its back wall, looking along +X (with a
// little to the side and down) through the doorway into the second room.
void SetCamera(FTestMapFrame& Frame) {
  const FVector Eye(-480.f, -200.f, 40.f);
  FVector Forward(1.f, 0.25f, -0.08f);
  Forward.Normalize();
  const FVector Up0(0.f, 0.f, 1.f);
  // Up cross forward gives right: looking straight along +X, right is +Y, and forward cross right
  // gives +Z back as up.
  FVector Right = Up0 ^ Forward;
  Right.Normalize();
  const FVector Up = Forward ^ Right;
  FMatrix& V = Frame.WorldToCamera;
  V = FMatrix::Identity;
  const FVector Axes[3] = {Right, Up, Forward};
  // Vectors are rows multiplied from the left, so each camera axis fills a column and the last row
  // moves the eye to the origin.
  for (INT c = 0; c < 3; c++) {
    V.M[0][c] = Axes[c].X;
    V.M[1][c] = Axes[c].Y;
    V.M[2][c] = Axes[c].Z;
    V.M[3][c] = -(Eye | Axes[c]);
  }
  // 90 degrees across, 4:3, depth 0 at the near plane and 1 at the far one.
  const FLOAT Near = 8.f, Far = 8192.f, X = 1.f, Y = 4.f / 3.f;
  FMatrix& P = Frame.CameraToScreen;
  P = FMatrix::Identity;
  P.M[0][0] = X;
  P.M[1][1] = Y;
  // With w taken from the camera-space depth, z = 8 gives (8 - 8) * 8192 / 8184 = 0, and z = 8192
  // gives 8192 / 8192 = 1 after the divide.
  P.M[2][2] = Far / (Far - Near);
  P.M[2][3] = 1.f;
  P.M[3][2] = -Near * Far / (Far - Near);
  P.M[3][3] = 0.f;
}

FTestMapFrame* Load(FString* Error) {
  // Kept for the process (the loader may read the disc again); never freed, as
  // the core's allocator ends before static destructors run.
  static FTestMemoryFileManager* const Disc = new FTestMemoryFileManager;
  static TArray<FString>* const Paths = new TArray<FString>;
  // The disc has to be in place before anything is written, because the texture package, the map
  // and the later load all use the same relative paths on it.
  FFileManager* const SavedFiles = GFileManager;
  GFileManager = Disc;
  Paths->AddItem(FString("../System/*.u"));
  Paths->AddItem(FString("../Maps/*.zulmap"));
  GPackageSearch.Paths = Paths;
  const UBOOL SavedScriptable = GIsScriptable;
  GIsScriptable = 1;
  FTestMapFrame* Frame = nullptr;
  UPackage* Map = StartEngineClasses(Error) ? MakeMap(Error) : nullptr;
  if (Map && !SavePackage(Map, nullptr, RF_Standalone, MapFile))
    *Error = "the map did not save";
  else if (Map) {
    UModel* Model = (UModel*)UObject::StaticLoadObject(UModel::StaticClass(), nullptr, "TestMapFrame.Model0",
                                                       nullptr, LOAD_None, nullptr);
    if (!Model || Model->Sections.Num() == 0) {
      *Error = "the map did not load";
    } else {
      Frame = new FTestMapFrame;
      Frame->Model = Model;
      // The frame is not a UObject, so the garbage collector cannot see its pointers; rooting
      // keeps the model, and below the shaders and materials, alive.
      Model->AddToRoot();
      SetCamera(*Frame);
      for (INT s = 0; s < Model->Sections.Num(); s++) {
        // The reference stays good as more sections are added, since a deque does not move its
        // elements when it grows at the end.
        FTestMapFrame::FSection& Section = Frame->Sections.emplace_back();
        Section.Index = s;
        UZulShader* Shader = ConstructObject<UZulShader>(UZulShader::StaticClass(), UObject::GetTransientPackage());
        Shader->NumPasses = 1;
        UZulVertexShader* VS =
            ConstructObject<UZulVertexShader>(UZulVertexShader::StaticClass(), UObject::GetTransientPackage());
        // Makes the instances that the next line writes to, so it has to come first; the pixel
        // shader below follows the same order.
        VS->CreateShaderInstances();
        VS->Instances(0)->ShaderId = SectionShaderId;
        UZulPixelShader* PS =
            ConstructObject<UZulPixelShader>(UZulPixelShader::StaticClass(), UObject::GetTransientPackage());
        PS->CreateShaderInstances();
        PS->Instance->ShaderId = SectionShaderId;
        Shader->VertexShaders.AddItem(VS);
        Shader->PixelShaders.AddItem(PS);
        Section.Material =
            ConstructObject<UZulShaderMaterial>(UZulShaderMaterial::StaticClass(), UObject::GetTransientPackage());
        Section.Material->Shader = Shader;
        ::new (Section.Material->Textures) FZulTextureList;
        Section.Material->Textures(0).Textures.AddItem(Cast<UTexture>(Model->Sections(s).Material));
        for (UObject* Object : {(UObject*)Shader, (UObject*)VS, (UObject*)PS, (UObject*)Section.Material})
          Object->AddToRoot();
      }
      // Reserves room once: a polygon of n corners needs 3 * (n - 2) indices, which is below the 3
      // * n set aside.
      for (FTestMapFrame::FSection& Section : Frame->Sections)
        Section.Indices.Indices.Empty(3 * Model->Sections(Section.Index).Vertices.Vertices.Num());
      for (INT n = 0; n < Model->Nodes.Num(); n++) {
        const FBspNode& Node = Model->Nodes(n);
        if (Node.iSection == INDEX_NONE)
          continue;
        FRawIndexBuffer& Indices = Frame->Sections[size_t(Node.iSection)].Indices;
        // Corners 10 to 13 give the triangles 10, 11, 12 and 10, 12, 13. Indices are 16 bits wide,
        // so a section must stay within 65536 vertices.
        for (INT v = 2; v < Node.NumVertices; v++) {
          Indices.Indices.AddItem(_WORD(Node.iFirstVertex));
          Indices.Indices.AddItem(_WORD(Node.iFirstVertex + v - 1));
          Indices.Indices.AddItem(_WORD(Node.iFirstVertex + v));
        }
      }
    }
  }
  // Reached on failure as well as success, so the caller gets its own file manager and script flag
  // back either way.
  GIsScriptable = SavedScriptable;
  GPackageSearch.Paths = nullptr;
  GFileManager = SavedFiles;
  return Frame;
}

}  // namespace

FTestMapFrame* FTestMapFrame::Get(FString* Error) {
  // Declared before Frame because Load writes its reason here. A failed load is kept too: later
  // calls do not try again but return null with the same reason.
  static FString* Why = new FString;
  static FTestMapFrame* Frame = Load(Why);
  if (!Frame && Error)
    *Error = *Why;
  return Frame;
}

INT FTestMapFrame::NumTriangles() const {
  INT Count = 0;
  for (const FSection& Section : Sections) Count += Section.Indices.Indices.Num() / 3;
  return Count;
}

void FTestMapFrame::Draw(UGXRenderDevice* Device, UViewport* Viewport) {
  FRenderInterface* RI = Device->Lock(Viewport, nullptr, nullptr);
  RI->SetTransform(TT_CameraToScreen, CameraToScreen);
  RI->SetTransform(TT_WorldToCamera, WorldToCamera);
  // The vertices were copied from the model's points unchanged, so they are already in world
  // space.
  RI->SetTransform(TT_LocalToWorld, FMatrix::Identity);
  for (FSection& Section : Sections) {
    FBspSection& Data = Model->Sections(Section.Index);
    INT Passes = 0;
    RI->SetMaterial(0, Section.Material, nullptr, nullptr, &Passes);
    FVertexStreamMap Streams;
    Streams.NumStreams = 1;
    Streams.Streams[0] = &Data.Vertices;
    RI->SetVertexStreams(Streams);
    RI->SetIndexBuffer(&Section.Indices, 0);
    // The last argument is the highest vertex index in the section. It is never negative, as a
    // section is made only for a node with at least three corners.
    RI->DrawIndexedPrimitive(0, PT_TriangleList, Section.Indices.Indices.Num() / 3, 0, 0,
                             Data.Vertices.Vertices.Num() - 1);
  }
  Device->Unlock(RI);
}
