// Drawing a static mesh actor for one view: its lighting (selected, unlit,
// or the view's lights over the colours baked into its instance), the
// distance fade, the mesh's streams and sections with their materials, the
// projectors that fall on it and its static projections. The actor render
// record dispatches draw types 8 and 15 here. Engine code may include it.
#pragma once

#include "Core/Foundation/List.h"
#include "Core/Foundation/MathTypes.h"

class FDynamicActor;
class FDynamicLight;
class FIndexBuffer;
class FLevelSceneNode;
class FRenderInterface;
class AActor;
class UMaterial;
class UStaticMesh;
struct FVertexStreamMap;
struct FProjectorRenderInfo;

// Draws Record's actor's static mesh; Override replaces the mesh's index
// buffer (the sorted actor's). A mesh without vertices draws nothing.
void RenderStaticMesh(FDynamicActor* Record, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                      TList<FProjectorRenderInfo*>* Projectors, FRenderInterface* RI, FIndexBuffer* Override = nullptr);
// An AStaticMeshActorSorted is sorted back to front for the view origin in
// its view slot 0 and drawn through that buffer; any other actor as
// RenderStaticMesh draws it.
void RenderStaticMeshSorted(FDynamicActor* Record, FLevelSceneNode* SceneNode, TList<FDynamicLight*>* Lights,
                            TList<FProjectorRenderInfo*>* Projectors, FRenderInterface* RI);
// One section with Material (geometry type 1), under blend mode (1, 5, 6)
// and alpha test (5, 0) when the record asks for them; a section without
// primitives draws nothing.
void DrawSection(FDynamicActor* Record, UStaticMesh* Mesh, INT SectionIndex, UMaterial* Material,
                 FRenderInterface* RI);
// The same for a projector's material (geometry type 4), without the blend.
void DrawSectionProjector(FDynamicActor* Record, UStaticMesh* Mesh, INT SectionIndex, UMaterial* Material,
                          FRenderInterface* RI);
// Adds to Streams the coordinate sets of Mask (bit i for set i): the mesh's
// own sets with their scale and offset in g_TexCoordScale, and for sets up to
// 3 that the mesh lacks the renderer's one-value stream (scale 0).
void AddStaticMeshUVStreams(UStaticMesh* Mesh, BYTE Mask, FVertexStreamMap& Streams);
// The material section i of Mesh draws with for Actor: a shader material as
// it is, a texture (or a modifier's texture) through the shared final blend
// over the default static mesh material; null for anything else.
UMaterial* StaticMeshSectionMaterial(UStaticMesh* Mesh, AActor* Actor, INT i);
