#include "Engine/Render/SceneNode.h"

#include "Engine/Render/FrameFlip.h"

void FPlayerSceneNode::Render(FRenderInterface* RI) { FlipFrame(); }
