// Engine class registration: the class objects of every engine class, their
// super classes, flags and package, and the order in which a first request
// registers a class's bases.
#include <gtest/gtest.h>

#include <map>

#include "Core/Object/Class.h"
#include "Core/Object/Package.h"
#include "Engine/Actors/Brush.h"
#include "Engine/Actors/Controller.h"
#include "Engine/Actors/EngineClasses.h"
#include "Engine/Actors/EngineInterfaces.h"
#include "Engine/Actors/zulMessageManager.h"
#include "Engine/Actors/Info.h"
#include "Engine/Actors/Inventory.h"
#include "Engine/Actors/Mover.h"
#include "Engine/Game/Level.h"
#include "Engine/Actors/NavigationPoint.h"
#include "Engine/Actors/Pawn.h"
#include "Engine/Animation/AnimNotify.h"
#include "Engine/Animation/AnimPawn.h"
#include "Engine/Animation/MeshAnimation.h"
#include "Engine/Animation/SkeletalMesh.h"
#include "Engine/Physics/KMeshProps.h"
#include "Engine/Physics/KineticClasses.h"
#include "Engine/Physics/SVehicleParts.h"
#include "Engine/Physics/KVehicle.h"
#include "Engine/Game/Engine.h"
#include "Engine/Game/GlobalTempObjects.h"
#include "Engine/Game/ServerCommandlet.h"
#include "Engine/Canvas/Input.h"
#include "Engine/Canvas/Canvas.h"
#include "Engine/Canvas/Font.h"
#include "Engine/Canvas/HudEffect.h"
#include "Engine/Canvas/Interaction.h"
#include "Engine/Client/AudioSubsystem.h"
#include "Engine/Client/Client.h"
#include "Engine/Client/LoadSaveManager.h"
#include "Engine/Client/Sound.h"
#include "Engine/Client/Viewport.h"
#include "Engine/Scene/SceneManager.h"
#include "Engine/Game/GameEngine.h"
#include "Engine/Render/CameraEffect.h"
#include "Engine/Render/NullRenderDevice.h"
#include "Engine/Render/Polys.h"
#include "Engine/Render/Projector.h"
#include "Engine/Render/ShadowBitmapMaterial.h"
#include "Engine/Render/Cubemap.h"
#include "Engine/Render/RenderResource.h"
#include "Engine/Render/ShaderMaterial.h"
#include "Engine/Render/TexModifier.h"
#include "Engine/Render/TexturePool.h"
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

// Compares the registered class objects with a table of expected bases, flags and names, then
// checks a few behaviours the table cannot show. The table stores functions instead of class
// objects, and one test walks it from top to bottom, working out each row's full flags from those
// already worked out for its base. Rows must therefore stand in base-first order. The other tests
// cover the order in which bases register, objects built from transient classes, and the event
// names. Class objects are shared by the whole process, so a class requested in one test is still
// registered in the next.
struct FEngineClassCase {
  // Holds the address of the static function, not its result, so building the table requests no
  // class. The class is first asked for when a test calls through this pointer.
  UClass* (*Class)();
  // Must name the direct base, since the result is compared with GetSuperClass() and also serves
  // as the key for finding the base's expected flags.
  UClass* (*Super)();
  // Lists only what the class declares for itself. The 0x12 common to the whole table and the bits
  // inherited from the base are added by the test, so a row with 0 still expects a non-zero value.
  DWORD OwnFlags;
  // The class name as the object system reports it, without the leading A or U of the C++ type:
  // AActor is "Actor" and AzulMessageManager is "zulMessageManager". The comparison is
  // case-sensitive.
  const char* Name;
};

// The registration table: class, base and the class's own flags.
const FEngineClassCase GEngineClassCases[] = {
    {&UActorLite::StaticClass, &UObject::StaticClass, 0, "ActorLite"},
    {&AActor::StaticClass, &UActorLite::StaticClass, 0x800, "Actor"},
    {&AAntiPortalActor::StaticClass, &AActor::StaticClass, 0, "AntiPortalActor"},
    {&ABrush::StaticClass, &AActor::StaticClass, 0, "Brush"},
    {&AVolume::StaticClass, &ABrush::StaticClass, 0, "Volume"},
    {&ABlockingVolume::StaticClass, &AVolume::StaticClass, 0, "BlockingVolume"},
    {&APhysicsVolume::StaticClass, &AVolume::StaticClass, 0x800, "PhysicsVolume"},
    {&ADefaultPhysicsVolume::StaticClass, &APhysicsVolume::StaticClass, 0, "DefaultPhysicsVolume"},
    {&ALadderVolume::StaticClass, &APhysicsVolume::StaticClass, 0, "LadderVolume"},
    {&AVisBlockingVolume::StaticClass, &AVolume::StaticClass, 0, "VisBlockingVolume"},
    {&ACarriedObject::StaticClass, &AActor::StaticClass, 0x800, "CarriedObject"},
    {&AController::StaticClass, &AActor::StaticClass, 0x804, "Controller"},
    {&AAIController::StaticClass, &AController::StaticClass, 0x4, "AIController"},
    {&APlayerController::StaticClass, &AController::StaticClass, 0x804, "PlayerController"},
    {&ACamera::StaticClass, &APlayerController::StaticClass, 0x4, "Camera"},
    {&ADamageType::StaticClass, &AActor::StaticClass, 0, "DamageType"},
    {&ADecoration::StaticClass, &AActor::StaticClass, 0, "Decoration"},
    {&AzulCharacterSpawner::StaticClass, &AActor::StaticClass, 0, "zulCharacterSpawner"},
    {&AzulMessageManager::StaticClass, &AActor::StaticClass, 0, "zulMessageManager"},
    {&AZulFluidSurface::StaticClass, &AActor::StaticClass, 0, "ZulFluidSurface"},
    {&AHUD::StaticClass, &AActor::StaticClass, 0xC, "HUD"},
    {&AIAISpeechManager::StaticClass, &AActor::StaticClass, 0x8, "IAISpeechManager"},
    {&AIZulPawnList::StaticClass, &AActor::StaticClass, 0, "IZulPawnList"},
    {&AIMG42Factory::StaticClass, &AActor::StaticClass, 0, "IMG42Factory"},
    {&AInfo::StaticClass, &AActor::StaticClass, 0, "Info"},
    {&AFileLog::StaticClass, &AInfo::StaticClass, 0, "FileLog"},
    {&AGameInfo::StaticClass, &AInfo::StaticClass, 0x4, "GameInfo"},
    {&AGameStats::StaticClass, &AInfo::StaticClass, 0, "GameStats"},
    {&AInternetInfo::StaticClass, &AInfo::StaticClass, 0x8, "InternetInfo"},
    {&AMutator::StaticClass, &AInfo::StaticClass, 0, "Mutator"},
    {&APotentialClimbWatcher::StaticClass, &AInfo::StaticClass, 0, "PotentialClimbWatcher"},
    {&AReplicationInfo::StaticClass, &AInfo::StaticClass, 0, "ReplicationInfo"},
    {&AGameReplicationInfo::StaticClass, &AReplicationInfo::StaticClass, 0x804, "GameReplicationInfo"},
    {&APlayerReplicationInfo::StaticClass, &AReplicationInfo::StaticClass, 0x800, "PlayerReplicationInfo"},
    {&ATeamInfo::StaticClass, &AReplicationInfo::StaticClass, 0x800, "TeamInfo"},
    {&AUnitReplicationInfo::StaticClass, &AReplicationInfo::StaticClass, 0, "UnitReplicationInfo"},
    {&ASavedMove::StaticClass, &AInfo::StaticClass, 0, "SavedMove"},
    {&AZoneInfo::StaticClass, &AInfo::StaticClass, 0, "ZoneInfo"},
    {&ALevelInfo::StaticClass, &AZoneInfo::StaticClass, 0x804, "LevelInfo"},
    {&ASkyZoneInfo::StaticClass, &AZoneInfo::StaticClass, 0, "SkyZoneInfo"},
    {&AWarpZoneInfo::StaticClass, &AZoneInfo::StaticClass, 0, "WarpZoneInfo"},
    {&AInventory::StaticClass, &AActor::StaticClass, 0x800, "Inventory"},
    {&AAmmunition::StaticClass, &AInventory::StaticClass, 0x800, "Ammunition"},
    {&APowerups::StaticClass, &AInventory::StaticClass, 0x800, "Powerups"},
    {&AWeapon::StaticClass, &AInventory::StaticClass, 0x804, "Weapon"},
    {&AInventoryAttachment::StaticClass, &AActor::StaticClass, 0x800, "InventoryAttachment"},
    {&AWeaponAttachment::StaticClass, &AInventoryAttachment::StaticClass, 0x800, "WeaponAttachment"},
    {&AKeypoint::StaticClass, &AActor::StaticClass, 0, "Keypoint"},
    {&AAIScript::StaticClass, &AKeypoint::StaticClass, 0, "AIScript"},
    {&AClipMarker::StaticClass, &AKeypoint::StaticClass, 0, "ClipMarker"},
    {&AInterpolationPoint::StaticClass, &AKeypoint::StaticClass, 0, "InterpolationPoint"},
    {&APolyMarker::StaticClass, &AKeypoint::StaticClass, 0, "PolyMarker"},
    {&ALight::StaticClass, &AActor::StaticClass, 0, "Light"},
    {&AZulLightBloom::StaticClass, &ALight::StaticClass, 0, "ZulLightBloom"},
    {&AProjector::StaticClass, &AActor::StaticClass, 0, "Projector"},
    {&AMover::StaticClass, &AActor::StaticClass, 0x800, "Mover"},
    {&ANavigationPoint::StaticClass, &AActor::StaticClass, 0, "NavigationPoint"},
    {&ADoor::StaticClass, &ANavigationPoint::StaticClass, 0, "Door"},
    {&AAutoDoor::StaticClass, &ADoor::StaticClass, 0, "AutoDoor"},
    {&AJumpDest::StaticClass, &ANavigationPoint::StaticClass, 0, "JumpDest"},
    {&AJumpPad::StaticClass, &ANavigationPoint::StaticClass, 0, "JumpPad"},
    {&ALiftCenter::StaticClass, &ANavigationPoint::StaticClass, 0, "LiftCenter"},
    {&ALiftExit::StaticClass, &ANavigationPoint::StaticClass, 0, "LiftExit"},
    {&APathNode::StaticClass, &ANavigationPoint::StaticClass, 0, "PathNode"},
    {&ASmallNavigationPoint::StaticClass, &ANavigationPoint::StaticClass, 0, "SmallNavigationPoint"},
    {&AAIMarker::StaticClass, &ASmallNavigationPoint::StaticClass, 0, "AIMarker"},
    {&AInventorySpot::StaticClass, &ASmallNavigationPoint::StaticClass, 0, "InventorySpot"},
    {&ALadder::StaticClass, &ASmallNavigationPoint::StaticClass, 0, "Ladder"},
    {&AAutoLadder::StaticClass, &ALadder::StaticClass, 0, "AutoLadder"},
    {&APlayerStart::StaticClass, &ASmallNavigationPoint::StaticClass, 0, "PlayerStart"},
    {&ATeleporter::StaticClass, &ASmallNavigationPoint::StaticClass, 0, "Teleporter"},
    {&AWarpZoneMarker::StaticClass, &ASmallNavigationPoint::StaticClass, 0, "WarpZoneMarker"},
    {&ANote::StaticClass, &AActor::StaticClass, 0, "Note"},
    {&APickup::StaticClass, &AActor::StaticClass, 0x800, "Pickup"},
    {&AAmmo::StaticClass, &APickup::StaticClass, 0, "Ammo"},
    {&AStationaryWeapons::StaticClass, &APickup::StaticClass, 0x800, "StationaryWeapons"},
    {&AProjectile::StaticClass, &AActor::StaticClass, 0, "Projectile"},
    {&ASVehicleFactory::StaticClass, &AActor::StaticClass, 0, "SVehicleFactory"},
    {&ATriggers::StaticClass, &AActor::StaticClass, 0, "Triggers"},
    {&AAvoidMarker::StaticClass, &ATriggers::StaticClass, 0, "AvoidMarker"},
    {&ALineOfSightTrigger::StaticClass, &ATriggers::StaticClass, 0, "LineOfSightTrigger"},
    {&ATrigger::StaticClass, &ATriggers::StaticClass, 0, "Trigger"},
    {&AWeaponFire::StaticClass, &AActor::StaticClass, 0x4, "WeaponFire"},
    {&UNavigationPointLite::StaticClass, &UActorLite::StaticClass, 0, "NavigationPointLite"},
    {&UPathNodeLite::StaticClass, &UNavigationPointLite::StaticClass, 0, "PathNodeLite"},
    {&APawn::StaticClass, &AActor::StaticClass, 0x804, "Pawn"},
    {&AAnimPawn::StaticClass, &APawn::StaticClass, 0x4, "AnimPawn"},
    {&AScout::StaticClass, &APawn::StaticClass, 0x4, "Scout"},
    {&AVehicle::StaticClass, &APawn::StaticClass, 0x804, "Vehicle"},
    {&AKVehicle::StaticClass, &APawn::StaticClass, 0x4, "KVehicle"},
    {&AKCar::StaticClass, &AKVehicle::StaticClass, 0x4, "KCar"},
    {&USVehicleWheel::StaticClass, &UObject::StaticClass, 0, "SVehicleWheel"},
    {&ASVehicle::StaticClass, &AVehicle::StaticClass, 0x4, "SVehicle"},
    {&UKineticParamsCollision::StaticClass, &UObject::StaticClass, 0, "KineticParamsCollision"},
    {&UKineticParams::StaticClass, &UKineticParamsCollision::StaticClass, 0, "KineticParams"},
    {&UKineticParamsRBFull::StaticClass, &UKineticParams::StaticClass, 0, "KineticParamsRBFull"},
    {&UKineticParamsSkel::StaticClass, &UKineticParams::StaticClass, 0, "KineticParamsSkel"},
    {&AKRepulsor::StaticClass, &AActor::StaticClass, 0, "KRepulsor"},
    {&AKActor::StaticClass, &AActor::StaticClass, 0, "KActor"},
    {&AKConstraint::StaticClass, &AKActor::StaticClass, 0, "KConstraint"},
    {&AKBSJoint::StaticClass, &AKConstraint::StaticClass, 0, "KBSJoint"},
    {&AKCarWheelJoint::StaticClass, &AKConstraint::StaticClass, 0, "KCarWheelJoint"},
    {&AKConeLimit::StaticClass, &AKConstraint::StaticClass, 0, "KConeLimit"},
    {&AKHinge::StaticClass, &AKConstraint::StaticClass, 0, "KHinge"},
    {&AKTire::StaticClass, &AKActor::StaticClass, 0, "KTire"},
    {&UFontInfo::StaticClass, &UObject::StaticClass, 0, "FontInfo"},
    {&UIImpactManager::StaticClass, &UObject::StaticClass, 0x8, "IImpactManager"},
    {&UISeeAndSuppressCache::StaticClass, &UObject::StaticClass, 0x8, "ISeeAndSuppressCache"},
    {&ULevelSummary::StaticClass, &UObject::StaticClass, 0, "LevelSummary"},
    {&UManifest::StaticClass, &UObject::StaticClass, 0, "Manifest"},
    {&UProfileBase::StaticClass, &UObject::StaticClass, 0, "ProfileBase"},
    {&UReachSpec::StaticClass, &UObject::StaticClass, 0, "ReachSpec"},
    {&UzulMessage::StaticClass, &UObject::StaticClass, 0, "zulMessage"},
    {&UPlayer::StaticClass, &UObject::StaticClass, 0xD, "Player"},
    {&UCheatManager::StaticClass, &UObject::StaticClass, 0, "CheatManager"},
    {&UPlayerInput::StaticClass, &UObject::StaticClass, 0xC, "PlayerInput"},
    {&UViewport::StaticClass, &UPlayer::StaticClass, 0xC, "Viewport"},
    {&UInput::StaticClass, &USubsystem::StaticClass, 0xC, "Input"},
    {&UInteractions::StaticClass, &UObject::StaticClass, 0, "Interactions"},
    {&UInteraction::StaticClass, &UInteractions::StaticClass, 0, "Interaction"},
    {&UInteractionMaster::StaticClass, &UInteractions::StaticClass, 0x8, "InteractionMaster"},
    {&UConsole::StaticClass, &UInteraction::StaticClass, 0x4, "Console"},
    {&UBaseGUIController::StaticClass, &UInteraction::StaticClass, 0, "BaseGUIController"},
    {&UCanvas::StaticClass, &UObject::StaticClass, 0x8, "Canvas"},
    {&UHudEffect::StaticClass, &UObject::StaticClass, 0, "HudEffect"},
    {&UHudEffectBlood::StaticClass, &UHudEffect::StaticClass, 0, "HudEffectBlood"},
    {&UHudEffectDirt::StaticClass, &UHudEffect::StaticClass, 0, "HudEffectDirt"},
    {&UHudEffectRain::StaticClass, &UHudEffect::StaticClass, 0, "HudEffectRain"},
    {&UFont::StaticClass, &UObject::StaticClass, 0, "Font"},
    {&UClient::StaticClass, &UObject::StaticClass, 0xD, "Client"},
    {&UAudioSubsystem::StaticClass, &USubsystem::StaticClass, 0x5, "AudioSubsystem"},
    {&ULoadSaveManager::StaticClass, &ULoadSaveManagerBase::StaticClass, 0x8, "LoadSaveManager"},
    {&USound::StaticClass, &UObject::StaticClass, 0, "Sound"},
    {&UCue::StaticClass, &UObject::StaticClass, 0, "Cue"},
    {&UI3DL2Listener::StaticClass, &UObject::StaticClass, 0, "I3DL2Listener"},
    {&ULevelBase::StaticClass, &UObject::StaticClass, 0x1, "LevelBase"},
    {&ULevel::StaticClass, &ULevelBase::StaticClass, 0, "Level"},
    {&UPendingLevel::StaticClass, &ULevelBase::StaticClass, 0x1, "PendingLevel"},
    {&URenderDevice::StaticClass, &USubsystem::StaticClass, 0x5, "RenderDevice"},
    {&UNullRenderDevice::StaticClass, &URenderDevice::StaticClass, 0x4, "NullRenderDevice"},
    {&UPolys::StaticClass, &UObject::StaticClass, 0x80, "Polys"},
    {&URenderResource::StaticClass, &UObject::StaticClass, 0x1, "RenderResource"},
    {&UVertexStreamBase::StaticClass, &URenderResource::StaticClass, 0x1, "VertexStreamBase"},
    {&UVertexStreamVECTOR::StaticClass, &UVertexStreamBase::StaticClass, 0, "VertexStreamVECTOR"},
    {&UVertexStreamCOLOR::StaticClass, &UVertexStreamBase::StaticClass, 0, "VertexStreamCOLOR"},
    {&UVertexStreamUV::StaticClass, &UVertexStreamBase::StaticClass, 0, "VertexStreamUV"},
    {&UVertexBuffer::StaticClass, &UVertexStreamBase::StaticClass, 0, "VertexBuffer"},
    {&UVertexStreamPosNormTex::StaticClass, &UVertexStreamBase::StaticClass, 0, "VertexStreamPosNormTex"},
    {&UIndexBuffer::StaticClass, &URenderResource::StaticClass, 0, "IndexBuffer"},
    {&USkinVertexBuffer::StaticClass, &URenderResource::StaticClass, 0, "SkinVertexBuffer"},
    {&UEngine::StaticClass, &USubsystem::StaticClass, 0xD, "Engine"},
    {&UGameEngine::StaticClass, &UEngine::StaticClass, 0xC, "GameEngine"},
    {&UGlobalTempObjects::StaticClass, &UObject::StaticClass, 0x8, "GlobalTempObjects"},
    {&UServerCommandlet::StaticClass, &UCommandlet::StaticClass, 0x8, "ServerCommandlet"},
    {&ASceneManager::StaticClass, &AInfo::StaticClass, 0, "SceneManager"},
    {&ALookTarget::StaticClass, &AKeypoint::StaticClass, 0, "LookTarget"},
    {&AMatDemoActor::StaticClass, &AActor::StaticClass, 0, "MatDemoActor"},
    {&AEmitter::StaticClass, &AActor::StaticClass, 0, "Emitter"},
    {&AStaticMeshActor::StaticClass, &AActor::StaticClass, 0, "StaticMeshActor"},
    {&AStaticMeshActorSorted::StaticClass, &AStaticMeshActor::StaticClass, 0, "StaticMeshActorSorted"},
    {&ADecorationList::StaticClass, &AKeypoint::StaticClass, 0, "DecorationList"},
    {&ADecoVolumeObject::StaticClass, &AActor::StaticClass, 0, "DecoVolumeObject"},
    {&AParallaxSkyZoneInfo::StaticClass, &ASkyZoneInfo::StaticClass, 0, "ParallaxSkyZoneInfo"},
    {&AUtilityPole::StaticClass, &AStaticMeshActor::StaticClass, 0, "UtilityPole"},
    {&AWireManager::StaticClass, &AActor::StaticClass, 0, "WireManager"},
    {&UParticleEmitter::StaticClass, &UObject::StaticClass, 0, "ParticleEmitter"},
    {&USpriteEmitter::StaticClass, &UParticleEmitter::StaticClass, 0, "SpriteEmitter"},
    {&USparkEmitter::StaticClass, &UParticleEmitter::StaticClass, 0, "SparkEmitter"},
    {&UTrailEmitter::StaticClass, &UParticleEmitter::StaticClass, 0, "TrailEmitter"},
    {&UBeamEmitter::StaticClass, &UParticleEmitter::StaticClass, 0, "BeamEmitter"},
    {&UMeshEmitter::StaticClass, &UParticleEmitter::StaticClass, 0, "MeshEmitter"},
    {&UMatObject::StaticClass, &UObject::StaticClass, 0, "MatObject"},
    {&UMatAction::StaticClass, &UMatObject::StaticClass, 0, "MatAction"},
    {&UActionMoveCamera::StaticClass, &UMatAction::StaticClass, 0, "ActionMoveCamera"},
    {&UActionPause::StaticClass, &UMatAction::StaticClass, 0, "ActionPause"},
    {&UMatSubAction::StaticClass, &UMatObject::StaticClass, 0, "MatSubAction"},
    {&USubActionFade::StaticClass, &UMatSubAction::StaticClass, 0, "SubActionFade"},
    {&USubActionTrigger::StaticClass, &UMatSubAction::StaticClass, 0, "SubActionTrigger"},
    {&USubActionFOV::StaticClass, &UMatSubAction::StaticClass, 0, "SubActionFOV"},
    {&USubActionCameraShake::StaticClass, &UMatSubAction::StaticClass, 0, "SubActionCameraShake"},
    {&USubActionOrientation::StaticClass, &UMatSubAction::StaticClass, 0, "SubActionOrientation"},
    {&USubActionGameSpeed::StaticClass, &UMatSubAction::StaticClass, 0, "SubActionGameSpeed"},
    {&USubActionSceneSpeed::StaticClass, &UMatSubAction::StaticClass, 0, "SubActionSceneSpeed"},
    {&UMeshObject::StaticClass, &UObject::StaticClass, 0, "MeshObject"},
    // Camera effects, their manager and their sub-action.
    {&UCameraEffect::StaticClass, &UObject::StaticClass, 0, "CameraEffect"},
    {&UCamMotionBlur::StaticClass, &UCameraEffect::StaticClass, 0, "CamMotionBlur"},
    {&UCamOverlay::StaticClass, &UCameraEffect::StaticClass, 0, "CamOverlay"},
    {&UCameraOverlay::StaticClass, &UCamOverlay::StaticClass, 0, "CameraOverlay"},
    {&UCamDesaturation::StaticClass, &UCameraEffect::StaticClass, 0, "CamDesaturation"},
    {&UCamOldMovie::StaticClass, &UCameraEffect::StaticClass, 0, "CamOldMovie"},
    {&UCamHighDynamicRange::StaticClass, &UCameraEffect::StaticClass, 0, "CamHighDynamicRange"},
    {&UCamBlur::StaticClass, &UCameraEffect::StaticClass, 0, "CamBlur"},
    {&UCamRenderTarget::StaticClass, &UCameraEffect::StaticClass, 0, "CamRenderTarget"},
    {&UCamSituationalAwareness::StaticClass, &UCameraEffect::StaticClass, 0, "CamSituationalAwareness"},
    {&UCameraEffectManager::StaticClass, &UObject::StaticClass, 0, "CameraEffectManager"},
    {&USubActionCameraEffect::StaticClass, &UMatSubAction::StaticClass, 0, "SubActionCameraEffect"},
    // Materials, textures and texture modifiers.
    {&UMaterial::StaticClass, &UObject::StaticClass, 0x1, "Material"},
    {&URenderedMaterial::StaticClass, &UMaterial::StaticClass, 0x1, "RenderedMaterial"},
    {&UBitmapMaterial::StaticClass, &URenderedMaterial::StaticClass, 0x1, "BitmapMaterial"},
    {&UProxyBitmapMaterial::StaticClass, &UBitmapMaterial::StaticClass, 0, "ProxyBitmapMaterial"},
    {&UShadowBitmapMaterial::StaticClass, &UBitmapMaterial::StaticClass, 0, "ShadowBitmapMaterial"},
    {&UTexCoordMaterial::StaticClass, &URenderedMaterial::StaticClass, 0, "TexCoordMaterial"},
    {&UModifier::StaticClass, &UMaterial::StaticClass, 0, "Modifier"},
    {&UColorModifier::StaticClass, &UModifier::StaticClass, 0, "ColorModifier"},
    {&UFinalBlend::StaticClass, &UModifier::StaticClass, 0, "FinalBlend"},
    {&UPalette::StaticClass, &UObject::StaticClass, 0x40, "Palette"},
    {&UTexture::StaticClass, &UBitmapMaterial::StaticClass, 0x40, "Texture"},
    {&UCubemap::StaticClass, &UTexture::StaticClass, 0x40, "Cubemap"},
    {&UTexturePool::StaticClass, &UObject::StaticClass, 0, "TexturePool"},
    {&UTexModifier::StaticClass, &UModifier::StaticClass, 0, "TexModifier"},
    {&UTexPanner::StaticClass, &UTexModifier::StaticClass, 0, "TexPanner"},
    {&UTexPannerTriggered::StaticClass, &UTexPanner::StaticClass, 0, "TexPannerTriggered"},
    {&UVariableTexPanner::StaticClass, &UTexModifier::StaticClass, 0, "VariableTexPanner"},
    {&UTexScaler::StaticClass, &UTexModifier::StaticClass, 0, "TexScaler"},
    {&UTexRotator::StaticClass, &UTexModifier::StaticClass, 0, "TexRotator"},
    {&UTexOscillator::StaticClass, &UTexModifier::StaticClass, 0, "TexOscillator"},
    {&UTexOscillatorTriggered::StaticClass, &UTexOscillator::StaticClass, 0, "TexOscillatorTriggered"},
    {&UTexEnvMap::StaticClass, &UTexModifier::StaticClass, 0, "TexEnvMap"},
    {&UTexMatrix::StaticClass, &UTexModifier::StaticClass, 0, "TexMatrix"},
    {&UTexCoordSource::StaticClass, &UTexModifier::StaticClass, 0, "TexCoordSource"},
    // Shaders and shader materials.
    {&UZulShader::StaticClass, &UObject::StaticClass, 0, "ZulShader"},
    {&UZulVertexShader::StaticClass, &UObject::StaticClass, 0, "ZulVertexShader"},
    {&UZulPixelShader::StaticClass, &UObject::StaticClass, 0, "ZulPixelShader"},
    {&UZulShaderMaterial::StaticClass, &URenderedMaterial::StaticClass, 0, "ZulShaderMaterial"},
    {&UZulEditTexture::StaticClass, &UObject::StaticClass, 0, "ZulEditTexture"},
    // Primitives and meshes.
    {&UPrimitive::StaticClass, &UObject::StaticClass, 0, "Primitive"},
    {&UProjectorPrimitive::StaticClass, &UPrimitive::StaticClass, 0, "ProjectorPrimitive"},
    {&UWirePrimitive::StaticClass, &UPrimitive::StaticClass, 0, "WirePrimitive"},
    {&UMesh::StaticClass, &UPrimitive::StaticClass, 0, "Mesh"},
    {&UMeshInstance::StaticClass, &UPrimitive::StaticClass, 0, "MeshInstance"},
    {&UStaticMesh::StaticClass, &UPrimitive::StaticClass, 0x2040, "StaticMesh"},
    {&UStaticMeshInstance::StaticClass, &UObject::StaticClass, 0, "StaticMeshInstance"},
    {&UTerrainPrimitive::StaticClass, &UPrimitive::StaticClass, 0, "TerrainPrimitive"},
    {&UTerrainSector::StaticClass, &UObject::StaticClass, 0, "TerrainSector"},
    {&ULodMesh::StaticClass, &UMesh::StaticClass, 0x40, "LodMesh"},
    {&USkeletalMesh::StaticClass, &ULodMesh::StaticClass, 0x40, "SkeletalMesh"},
    {&ULodMeshInstance::StaticClass, &UMeshInstance::StaticClass, 0x8, "LodMeshInstance"},
    {&USkeletalMeshInstance::StaticClass, &ULodMeshInstance::StaticClass, 0x8, "SkeletalMeshInstance"},
    {&UKMeshProps::StaticClass, &UObject::StaticClass, 0, "KMeshProps"},
    {&UMeshAnimation::StaticClass, &UObject::StaticClass, 0x40, "MeshAnimation"},
    {&UAnimation::StaticClass, &UObject::StaticClass, 0x40, "Animation"},
    {&UAnimNotify::StaticClass, &UObject::StaticClass, 0, "AnimNotify"},
    {&UAnimNotify_Effect::StaticClass, &UAnimNotify::StaticClass, 0, "AnimNotify_Effect"},
    {&UAnimNotify_DestroyEffect::StaticClass, &UAnimNotify::StaticClass, 0, "AnimNotify_DestroyEffect"},
    {&UAnimNotify_Sound::StaticClass, &UAnimNotify::StaticClass, 0, "AnimNotify_Sound"},
    {&UAnimNotify_Script::StaticClass, &UAnimNotify::StaticClass, 0, "AnimNotify_Script"},
    {&UAnimNotify_Scripted::StaticClass, &UAnimNotify::StaticClass, 0, "AnimNotify_Scripted"},
    {&UAnimNotify_MatSubAction::StaticClass, &UAnimNotify::StaticClass, 0, "AnimNotify_MatSubAction"},
};

// Flags a class takes over from its super class.
constexpr DWORD INHERITED_CLASS_FLAGS = 0x030F86ECu;

// Asks for the most derived class first and then looks at its bases, using object indices as
// evidence of order: a base that was registered earlier has the lower index. The chain is
// ActorLite, Actor, Inventory, Weapon.
TEST(EngineRegistration, RequestingAWeaponRegistersItsBasesFirstInOrder) {
  // This request has to stay ahead of the array below. If the bases were asked for first, their
  // lower indices would come from those calls and would prove nothing about what a request for the
  // weapon does by itself.
  UClass* Weapon = AWeapon::StaticClass();
  // Ordered from base to derived, because the loop compares each element with the one before it.
  // UObject, the base of ActorLite, is left out, so the first element's super class is not checked
  // here.
  UClass* Chain[] = {UActorLite::StaticClass(), AActor::StaticClass(), AInventory::StaticClass(), Weapon};
  // The bound repeats the length of the array, so both must change together if a class is added to
  // the chain.
  for (INT i = 0; i < 4; i++) {
    // An assertion that ends the test, because the following lines call through this pointer and
    // also through the previous element.
    ASSERT_NE(Chain[i], nullptr);
    // INDEX_NONE is the index of an object that has no place in the global object table, so any
    // other value means that registration has taken place.
    EXPECT_NE(Chain[i]->GetIndex(), INDEX_NONE) << Chain[i]->GetName() << " registered";
    // The first element has no predecessor; without this guard the pass with i = 0 would read
    // Chain[-1].
    if (i > 0) {
      EXPECT_EQ(Chain[i]->GetSuperClass(), Chain[i - 1]);
      // Strictly less, since two live objects cannot share an index. With i = 3 this requires
      // Inventory to have been registered before Weapon, and with i = 1 ActorLite before Actor.
      EXPECT_LT(Chain[i - 1]->GetIndex(), Chain[i]->GetIndex()) << Chain[i - 1]->GetName() << " first";
    }
  }
  // Compares pointers, so a second class object with the same name and contents would still fail.
  EXPECT_EQ(AWeapon::StaticClass(), Weapon) << "a second request makes nothing";
}

// Two sibling classes must lead to one and the same pawn class object. Scout is requested before
// Pawn is named, so the pawn class has to come into being as a result of that request, as in the
// weapon test above.
TEST(EngineRegistration, ScoutAndVehicleMakeThePawnClass) {
  UClass* Scout = AScout::StaticClass();
  EXPECT_EQ(Scout->GetSuperClass(), APawn::StaticClass());
  // Vehicle is checked for its super class only; its own index is not compared, as it depends on
  // which requests came earlier.
  EXPECT_EQ(AVehicle::StaticClass()->GetSuperClass(), APawn::StaticClass());
  // Pawn is already registered by this point, so the call only fetches it. Its index must be below
  // Scout's even though the test asked for Scout first.
  EXPECT_LT(APawn::StaticClass()->GetIndex(), Scout->GetIndex());
}

// Registers everything, seeds a map with the flags of the bases that have no row, and then walks
// the table. Each row computes its flags from the map, stores them for its subclasses and compares
// the class object with the row. Most checks are non-fatal, so one run can report several wrong
// classes.
TEST(EngineRegistration, EveryClassHasItsSuperFlagsPackageAndConfig) {
  // Ties the table to the registration function: the returned count must be the number of rows
  // plus 3. A class added on one side only breaks the equality, so a new class needs a row as
  // well. The cast turns the unsigned sizeof quotient into the signed type that is being compared.
  EXPECT_EQ(RegisterEngineClasses(), (INT)(sizeof(GEngineClassCases) / sizeof(GEngineClassCases[0])) + 3);
  // Maps a class to the flags it should have, not those it was found to have. A wrong flag on a
  // base in the table is therefore reported at that base and does not slip into what its
  // subclasses are expected to carry.
  std::map<UClass*, DWORD> Expected;
  // These four classes serve as bases in the table but have no row of their own, so their actual
  // flags are taken as the starting point. They are not checked by this test. A row with another
  // base from outside the table needs an entry here too.
  Expected[UObject::StaticClass()] = UObject::StaticClass()->ClassFlags;
  Expected[USubsystem::StaticClass()] = USubsystem::StaticClass()->ClassFlags;
  Expected[UCommandlet::StaticClass()] = UCommandlet::StaticClass()->ClassFlags;
  Expected[ULoadSaveManagerBase::StaticClass()] = ULoadSaveManagerBase::StaticClass()->ClassFlags;
  for (const FEngineClassCase& C : GEngineClassCases) {
    // Adds the row's name to every failure reported inside the loop body; without it a failed flag
    // comparison would show two numbers and no class.
    SCOPED_TRACE(C.Name);
    UClass* Class = C.Class();
    UClass* Super = C.Super();
    // Guards the map lookup below. Indexing a std::map with a missing key inserts a zero, so a row
    // placed above its base would quietly lose its inherited flags. The check is fatal, which
    // means a misplaced row also stops the rows after it from being tested.
    ASSERT_TRUE(Expected.count(Super)) << "the table lists a base before its subclasses";
    // Own flags, the 0x12 expected of each row, and the part of the base's flags that the mask
    // lets through. For NullRenderDevice, 0x4 | 0x12 gives 0x16; its base RenderDevice holds 0x17
    // in the low byte's five lowest bits, of which the mask passes only 0x4, so the abstract bit
    // 0x1 does not come down. For Weapon, the base's 0x800 is masked out too, and the 0x800 in its
    // result comes from its own 0x804.
    const DWORD Flags = C.OwnFlags | 0x12 | (Expected[Super] & INHERITED_CLASS_FLAGS);
    // Stored before the comparisons so that later rows can build on it whether or not this class
    // passes. Flags therefore travel down several levels: the 0x40 of LodMesh passes the mask and
    // would reach SkeletalMesh even if that row did not list it.
    Expected[Class] = Flags;
    EXPECT_STREQ(Class->GetName(), C.Name);
    // The Super pointer was obtained by calling the base's own static function, so this also
    // confirms that the class links to the shared class object and not to a copy.
    EXPECT_EQ(Class->GetSuperClass(), Super);
    // Compares the whole word without a mask, so an unexpected extra bit fails as surely as a
    // missing one.
    EXPECT_EQ(Class->ClassFlags, Flags);
    // The outer of a class object is its package. Comparing the name is enough here, and it holds
    // even for classes whose base lives elsewhere, such as ServerCommandlet.
    EXPECT_STREQ(Class->GetOuter()->GetName(), "Engine");
    // UObject is the root of the hierarchy, so this value places no restriction on the kind of
    // object an instance may be created within.
    EXPECT_EQ(Class->WithinClass, UObject::StaticClass());
    // Input is the one class in the table that keeps its settings under "User". PlayerInput,
    // despite its similar name, derives from UObject and is expected to use "System" like the
    // others.
    EXPECT_EQ(Class->ConfigName, FName(Class == UInput::StaticClass() ? "User" : "System"));
    // Masking and comparing with the same constant requires all of its bits to be set, while other
    // object flags may take any value. A plain non-zero test would pass with just one of them.
    EXPECT_EQ(Class->GetFlags() & 0x4084004u, 0x4084004u);
    // Class objects are themselves objects, and their own class must be UClass.
    EXPECT_EQ(Class->GetClass(), UClass::StaticClass());
  }
  // The camera keeps its own configurable flag and not its parent's 0x800.
  EXPECT_EQ(ACamera::StaticClass()->ClassFlags & 0x816u, 0x16u);
}

// Goes from the class flag to its effect: the table gives these five classes the 0x8 bit (HUD has
// 0xC, which contains it), and here an object built from each must carry RF_Transient.
TEST(EngineRegistration, TransientClassesMakeTransientObjects) {
  // The count is ignored here. The call means that this test does not depend on the table test
  // having run, so it also works when selected alone with a gtest filter.
  RegisterEngineClasses();
  // The braces form a std::initializer_list, whose elements must all have the same type; each
  // StaticClass() returns UClass*, so the list can mix U and A classes.
  for (UClass* Class : {UIImpactManager::StaticClass(), UISeeAndSuppressCache::StaticClass(),
                        AIAISpeechManager::StaticClass(), AInternetInfo::StaticClass(), AHUD::StaticClass()}) {
    // The object flags are passed as 0, so the caller does not ask for RF_Transient itself.
    // NAME_None leaves the choice of a name to the object system, which avoids a clash with an
    // object that already exists in the transient package.
    UObject* Object = UObject::StaticConstructObject(Class, UObject::GetTransientPackage(), NAME_None, 0, nullptr,
                                                     GError, nullptr);
    // Fatal, because the next line reads the flags through this pointer. The class name in the
    // message tells which of the five failed.
    ASSERT_NE(Object, nullptr) << Class->GetName();
    EXPECT_NE(Object->GetFlags() & RF_Transient, 0u) << Class->GetName();
  }
}

// Samples the event names after they have been set up: the total, three spellings and two flag
// values. The remaining names are covered by the count alone.
TEST(EngineRegistration, EveryEventNameIsMadeOnceAndKept) {
  // Has to run before the ENGINE_ names are read, since the checks below depend on the text and
  // flags it gives them.
  InitEngineEventNames();
  // A fixed number, so adding or removing an event name means changing this line as well.
  EXPECT_EQ(ENGINE_EVENT_NAME_COUNT, 254);
  // Dereferencing an FName yields its text, which is what EXPECT_STREQ needs; comparing the names
  // themselves would not show how they are spelled.
  EXPECT_STREQ(*ENGINE_Tick, "Tick");
  EXPECT_STREQ(*ENGINE_PostBeginPlay, "PostBeginPlay");
  EXPECT_STREQ(*ENGINE_HandleBulletImpact, "HandleBulletImpact");
  // Reads the flags of the name entry, not of an object. RF_Native is the mark this test relies on
  // for a name being kept, and it is tested as a single bit so that other flags on the entry do
  // not matter.
  EXPECT_NE(ENGINE_ZoneChange.GetFlags() & RF_Native, 0u);
  EXPECT_NE(ENGINE_AIHearSound.GetFlags() & RF_Native, 0u);
}

}  // namespace
