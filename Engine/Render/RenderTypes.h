// The render-side types the actor holds, in one include: the view, the
// actor's render record and its lights and projections, and the built-in
// materials they draw through. Engine code may include it.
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

