// The render-side types the actor holds: the view, the actor's render record
// and its projections (and the built-in materials they draw through).
// Stand-ins until the rendering subsystem lands: the calls the actor makes do
// nothing yet. Engine code may include it.
#pragma once

#include "Core/Object/Object.h"
#include "Engine/Movement/Model.h"
#include "Engine/Movement/Primitive.h"
#include "Engine/Render/BuiltInShaders.h"
#include "Engine/Render/RenderDevice.h"
#include "Engine/Render/Texture.h"
#include "Engine/Render/DynamicActor.h"
#include "Engine/Render/DynamicLight.h"
#include "Engine/Render/ProjectorRenderInfo.h"
#include "Engine/Render/SceneNode.h"

class AActor;
class AProjector;
class AZoneInfo;
class UViewport;

