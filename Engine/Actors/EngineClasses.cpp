// Registration of the Engine package's classes.
#include "Engine/Actors/EngineClasses.h"

#include "Core/Object/Class.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Actors/zulMessageManager.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Mover.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/AnimNotify.h"
#include "Engine/Animation/AnimPawn.h"
#include "Engine/Animation/MeshAnimation.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Canvas/HudEffect.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/LoadSaveManager.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Client/Sound.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Game/GlobalTempObjects.h"
#include "Engine/Game/Level.h"
#include "Engine/Game/ServerCommandlet.h"
#include "Engine/Movement/ConvexVolume.h"
#include "Engine/Physics/KMeshProps.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/KVehicle.h"
#include "Engine/Physics/SVehicleParts.h"
#include "Engine/Render/CameraEffect.h"
#include "Engine/Render/Cubemap.h"
#include "Engine/Render/NullRenderDevice.h"
#include "Engine/Render/Polys.h"
#include "Engine/Render/Projector.h"
#include "Engine/Render/RenderResource.h"
#include "Engine/Render/RenderTypes.h"
#include "Engine/Render/ShadowBitmapMaterial.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/Render/TexModifier.h"
#include "Engine/Render/TexturePool.h"
#include "Engine/Scene/SceneManager.h"
#include "Engine/World/BeamEmitter.h"
#include "Engine/World/DecorationList.h"
#include "Engine/World/Emitter.h"
#include "Engine/World/MeshEmitter.h"
#include "Engine/World/ParallaxSkyZoneInfo.h"
#include "Engine/World/SparkEmitter.h"
#include "Engine/World/SpriteEmitter.h"
#include "Engine/World/StaticMesh.h"
#include "Engine/World/StaticMeshActor.h"
#include "Engine/World/StaticMeshInstance.h"
#include "Engine/World/TerrainInfo.h"
#include "Engine/World/TrailEmitter.h"
#include "Engine/World/WireManager.h"

namespace {

using FStaticClass = UClass* (*)();

// The actor code's classes in their table's order (depth first under their
// base), the pawn, the player and its two helpers, the classes the actors'
// fields name, then the engine and its temporary-objects root and server
// commandlet.
const FStaticClass GEngineClasses[] = {
    &UActorLite::StaticClass,
    &AActor::StaticClass,
    &AAntiPortalActor::StaticClass,
    &ABrush::StaticClass,
    &AVolume::StaticClass,
    &ABlockingVolume::StaticClass,
    &APhysicsVolume::StaticClass,
    &ADefaultPhysicsVolume::StaticClass,
    &ALadderVolume::StaticClass,
    &AVisBlockingVolume::StaticClass,
    &ACarriedObject::StaticClass,
    &AController::StaticClass,
    &AAIController::StaticClass,
    &APlayerController::StaticClass,
    &ACamera::StaticClass,
    &ADamageType::StaticClass,
    &ADecoration::StaticClass,
    &AzulCharacterSpawner::StaticClass,
    &AzulMessageManager::StaticClass,
    &AZulFluidSurface::StaticClass,
    &AHUD::StaticClass,
    &AIAISpeechManager::StaticClass,
    &AIZulPawnList::StaticClass,
    &AIMG42Factory::StaticClass,
    &AInfo::StaticClass,
    &AFileLog::StaticClass,
    &AGameInfo::StaticClass,
    &AGameStats::StaticClass,
    &AInternetInfo::StaticClass,
    &AMutator::StaticClass,
    &APotentialClimbWatcher::StaticClass,
    &AReplicationInfo::StaticClass,
    &AGameReplicationInfo::StaticClass,
    &APlayerReplicationInfo::StaticClass,
    &ATeamInfo::StaticClass,
    &AUnitReplicationInfo::StaticClass,
    &ASavedMove::StaticClass,
    &AZoneInfo::StaticClass,
    &ALevelInfo::StaticClass,
    &ASkyZoneInfo::StaticClass,
    &AWarpZoneInfo::StaticClass,
    &AInventory::StaticClass,
    &AAmmunition::StaticClass,
    &APowerups::StaticClass,
    &AWeapon::StaticClass,
    &AInventoryAttachment::StaticClass,
    &AWeaponAttachment::StaticClass,
    &AKeypoint::StaticClass,
    &AAIScript::StaticClass,
    &AClipMarker::StaticClass,
    &AInterpolationPoint::StaticClass,
    &APolyMarker::StaticClass,
    &ALight::StaticClass,
    &AZulLightBloom::StaticClass,
    &AMover::StaticClass,
    &ANavigationPoint::StaticClass,
    &ADoor::StaticClass,
    &AAutoDoor::StaticClass,
    &AJumpDest::StaticClass,
    &AJumpPad::StaticClass,
    &ALiftCenter::StaticClass,
    &ALiftExit::StaticClass,
    &APathNode::StaticClass,
    &ASmallNavigationPoint::StaticClass,
    &AAIMarker::StaticClass,
    &AInventorySpot::StaticClass,
    &ALadder::StaticClass,
    &AAutoLadder::StaticClass,
    &APlayerStart::StaticClass,
    &ATeleporter::StaticClass,
    &AWarpZoneMarker::StaticClass,
    &ANote::StaticClass,
    &APickup::StaticClass,
    &AAmmo::StaticClass,
    &AStationaryWeapons::StaticClass,
    &AProjectile::StaticClass,
    &ASVehicleFactory::StaticClass,
    &ATriggers::StaticClass,
    &AAvoidMarker::StaticClass,
    &ALineOfSightTrigger::StaticClass,
    &ATrigger::StaticClass,
    &AWeaponFire::StaticClass,
    &UNavigationPointLite::StaticClass,
    &UPathNodeLite::StaticClass,
    &AScout::StaticClass,
    &AVehicle::StaticClass,
    &AKVehicle::StaticClass,
    &AKCar::StaticClass,
    &ASVehicle::StaticClass,
    &USVehicleWheel::StaticClass,
    &UKineticParamsCollision::StaticClass,
    &UKineticParams::StaticClass,
    &UKineticParamsRBFull::StaticClass,
    &UKineticParamsSkel::StaticClass,
    &AKRepulsor::StaticClass,
    &AKActor::StaticClass,
    &AKConstraint::StaticClass,
    &AKBSJoint::StaticClass,
    &AKCarWheelJoint::StaticClass,
    &AKConeLimit::StaticClass,
    &AKHinge::StaticClass,
    &AKTire::StaticClass,
    &UFontInfo::StaticClass,
    &UIImpactManager::StaticClass,
    &UISeeAndSuppressCache::StaticClass,
    &ULevelSummary::StaticClass,
    &UManifest::StaticClass,
    &UProfileBase::StaticClass,
    &UReachSpec::StaticClass,
    &UzulMessage::StaticClass,
    &APawn::StaticClass,
    &AAnimPawn::StaticClass,
    &UPlayer::StaticClass,
    &UCheatManager::StaticClass,
    &UPlayerInput::StaticClass,
    &UViewport::StaticClass,
    &UInput::StaticClass,
    &UInteractions::StaticClass,
    &UInteraction::StaticClass,
    &UInteractionMaster::StaticClass,
    &UConsole::StaticClass,
    &UBaseGUIController::StaticClass,
    &UCanvas::StaticClass,
    &UHudEffect::StaticClass,
    &UHudEffectBlood::StaticClass,
    &UHudEffectDirt::StaticClass,
    &UHudEffectRain::StaticClass,
    &UFont::StaticClass,
    &UClient::StaticClass,
    &UAudioSubsystem::StaticClass,
    &ULoadSaveManager::StaticClass,
    &ULevelBase::StaticClass,
    &ULevel::StaticClass,
    &UPendingLevel::StaticClass,
    &UPrimitive::StaticClass,
    &UModel::StaticClass,
    &UConvexVolume::StaticClass,
    &UPolys::StaticClass,
    &UMesh::StaticClass,
    &ULodMesh::StaticClass,
    &USkeletalMesh::StaticClass,
    &UMeshInstance::StaticClass,
    &ULodMeshInstance::StaticClass,
    &USkeletalMeshInstance::StaticClass,
    &UKMeshProps::StaticClass,
    &UMeshAnimation::StaticClass,
    &UAnimation::StaticClass,
    &UAnimNotify::StaticClass,
    &UAnimNotify_Effect::StaticClass,
    &UAnimNotify_DestroyEffect::StaticClass,
    &UAnimNotify_Sound::StaticClass,
    &UAnimNotify_Script::StaticClass,
    &UAnimNotify_Scripted::StaticClass,
    &UAnimNotify_MatSubAction::StaticClass,
    &UStaticMesh::StaticClass,
    &UStaticMeshInstance::StaticClass,
    &UMaterial::StaticClass,
    &URenderedMaterial::StaticClass,
    &UBitmapMaterial::StaticClass,
    &UProxyBitmapMaterial::StaticClass,
    &UShadowBitmapMaterial::StaticClass,
    &UTexCoordMaterial::StaticClass,
    &UModifier::StaticClass,
    &UColorModifier::StaticClass,
    &UFinalBlend::StaticClass,
    &UPalette::StaticClass,
    &UTexture::StaticClass,
    &UCubemap::StaticClass,
    &UTexturePool::StaticClass,
    &UTexModifier::StaticClass,
    &UTexPanner::StaticClass,
    &UTexPannerTriggered::StaticClass,
    &UVariableTexPanner::StaticClass,
    &UTexScaler::StaticClass,
    &UTexRotator::StaticClass,
    &UTexOscillator::StaticClass,
    &UTexOscillatorTriggered::StaticClass,
    &UTexEnvMap::StaticClass,
    &UTexMatrix::StaticClass,
    &UTexCoordSource::StaticClass,
    &UZulShader::StaticClass,
    &UZulVertexShader::StaticClass,
    &UZulPixelShader::StaticClass,
    &UZulShaderMaterial::StaticClass,
    &UZulEditTexture::StaticClass,
    &ATerrainInfo::StaticClass,
    &UTerrainSector::StaticClass,
    &UTerrainPrimitive::StaticClass,
    &AStaticMeshActor::StaticClass,
    &AStaticMeshActorSorted::StaticClass,
    &ADecorationList::StaticClass,
    &ADecoVolumeObject::StaticClass,
    &AParallaxSkyZoneInfo::StaticClass,
    &AUtilityPole::StaticClass,
    &AWireManager::StaticClass,
    &UWirePrimitive::StaticClass,
    &AEmitter::StaticClass,
    &UParticleEmitter::StaticClass,
    &USpriteEmitter::StaticClass,
    &USparkEmitter::StaticClass,
    &UTrailEmitter::StaticClass,
    &UBeamEmitter::StaticClass,
    &UMeshEmitter::StaticClass,
    &AProjector::StaticClass,
    &UProjectorPrimitive::StaticClass,
    &USound::StaticClass,
    &UCue::StaticClass,
    &UI3DL2Listener::StaticClass,
    &URenderDevice::StaticClass,
    &UNullRenderDevice::StaticClass,
    &URenderResource::StaticClass,
    &UVertexStreamBase::StaticClass,
    &UVertexStreamVECTOR::StaticClass,
    &UVertexStreamCOLOR::StaticClass,
    &UVertexStreamUV::StaticClass,
    &UVertexBuffer::StaticClass,
    &UVertexStreamPosNormTex::StaticClass,
    &UIndexBuffer::StaticClass,
    &USkinVertexBuffer::StaticClass,
    &UEngine::StaticClass,
    &UGameEngine::StaticClass,
    &UGlobalTempObjects::StaticClass,
    &UServerCommandlet::StaticClass,
    // The scene manager, its actions and sub-actions and their actors.
    &ASceneManager::StaticClass,
    &ALookTarget::StaticClass,
    &AMatDemoActor::StaticClass,
    &UMatObject::StaticClass,
    &UMatAction::StaticClass,
    &UActionMoveCamera::StaticClass,
    &UActionPause::StaticClass,
    &UMatSubAction::StaticClass,
    &USubActionFade::StaticClass,
    &USubActionTrigger::StaticClass,
    &USubActionFOV::StaticClass,
    &USubActionCameraShake::StaticClass,
    &USubActionOrientation::StaticClass,
    &USubActionGameSpeed::StaticClass,
    &USubActionSceneSpeed::StaticClass,
    &UMeshObject::StaticClass,
    // Camera effects, their manager and their sub-action.
    &UCameraEffect::StaticClass,
    &UCamMotionBlur::StaticClass,
    &UCamOverlay::StaticClass,
    &UCameraOverlay::StaticClass,
    &UCamDesaturation::StaticClass,
    &UCamOldMovie::StaticClass,
    &UCamHighDynamicRange::StaticClass,
    &UCamBlur::StaticClass,
    &UCamRenderTarget::StaticClass,
    &UCamSituationalAwareness::StaticClass,
    &UCameraEffectManager::StaticClass,
    &USubActionCameraEffect::StaticClass,
};

}  // namespace

// The bound of 33 is written both here and in the header, so a new finder means raising both and
// adding its DECLARE_NATIVE_LOOKUP line. One initialiser too many does not compile, but one too
// few does: 32 names under a bound of 33 would leave element 32 a null function pointer, which a
// loop over the full bound would reach. The header's extern declaration must stay visible here,
// because a const array at namespace scope is otherwise private to its source file. The header
// lists the finders in a different order; the order of the elements here is the one that counts.
const FNativeLookupFunc GEngineNativeLookups[33] = {
    FindEngineAActorNative, FindEngineAAIControllerNative, FindEngineAAnimPawnNative, FindEngineAControllerNative,
    FindEngineAEmitterNative, FindEngineAFileLogNative, FindEngineAGameInfoNative, FindEngineAGameStatsNative,
    FindEngineAHUDNative, FindEngineAInventoryAttachmentNative, FindEngineAKVehicleNative,
    FindEngineALevelInfoNative, FindEngineANavigationPointNative, FindEngineAPawnNative, FindEngineAPickupNative,
    FindEngineAPlayerControllerNative, FindEngineAProjectorNative, FindEngineASceneManagerNative, FindEngineASVehicleNative,
    FindEngineAVolumeNative, FindEngineAWarpZoneInfoNative, FindEngineAWeaponNative, FindEngineAZoneInfoNative,
    FindEngineUCanvasNative, FindEngineUHudEffectNative, FindEngineUInteractionNative,
    FindEngineUInteractionMasterNative, FindEngineUNavigationPointLiteNative, FindEngineUParticleEmitterNative,
    FindEngineUTexturePoolNative, FindEngineUKineticParamsCollisionNative, FindEngineAKConstraintNative,
    FindEngineAKCarWheelJointNative};

// Walks GEngineClasses from UActorLite to USubActionCameraEffect and makes one accessor call per
// entry, keeping no state of its own. To add a class, include its header and put its accessor in
// the table; the returned count follows by itself. Native functions are a separate matter, since
// this function does not touch GEngineNativeLookups. A class with a by-name native table therefore
// needs an entry in both lists: AFileLog has its StaticClass accessor in one and
// FindEngineAFileLogNative in the other, while AInfo stands in the class table alone.
INT RegisterEngineClasses() {
  // Each call is made for its effect, and the UClass pointer it returns is dropped. The range loop
  // keeps the table's order, so ABrush is requested before AVolume, and AVolume before
  // ABlockingVolume; moving a line in the table changes the order of the requests. Taking an
  // accessor's address in the table also makes the program need that accessor's definition, so a
  // tabled class cannot be left out of the link without an error.
  for (FStaticClass StaticClass : GEngineClasses)
    StaticClass();
  // The count is derived from the table's size and not tallied in the loop: 251 entries of 8 bytes
  // each would give 2008 / 8 = 251. It tells how many requests were made, not how many classes
  // were new, so an accessor listed twice would count twice. The division works because
  // GEngineClasses is a true array in this scope; on a pointer to its first element it would no
  // longer give the number of entries. The cast turns the unsigned size into the INT the header
  // promises.
  return (INT)(sizeof(GEngineClasses) / sizeof(GEngineClasses[0]));
}
