// The Engine package's class registration: RegisterEngineClasses requests
// every engine class of the actor code (and the classes the actors' fields
// name) through its StaticClass accessor, and the by-name native finders of
// the engine classes that have natives. The launcher, the script-package tool
// and the engine tests call it after the object system has started.
//
// Defaults: a tabled class's script defaults are what its StaticConstructor
// writes into its default object (the script-package composer copies them
// into the class it writes). That is a host addition: on the console these
// classes run no static constructor of their own and take their defaults from
// the disc's packages; none writes any yet.
#pragma once

#include "Core/Script/Frame.h"

// Requests every class in order; returns how many classes it requested.
INT RegisterEngineClasses();

// The engine's native lookup functions, in the order the start-up enters them.
// Being defined beside RegisterEngineClasses, the list also keeps every object
// that holds a native table (and its script layouts) in each program that
// registers the engine's classes, however the library's objects are batched.
extern const FNativeLookupFunc GEngineNativeLookups[33];

// Finders of the engine classes' by-name native tables.
DECLARE_NATIVE_LOOKUP(Engine, AActor)
DECLARE_NATIVE_LOOKUP(Engine, ALevelInfo)
DECLARE_NATIVE_LOOKUP(Engine, AGameInfo)
DECLARE_NATIVE_LOOKUP(Engine, AZoneInfo)
DECLARE_NATIVE_LOOKUP(Engine, AWarpZoneInfo)
DECLARE_NATIVE_LOOKUP(Engine, AController)
DECLARE_NATIVE_LOOKUP(Engine, APlayerController)
DECLARE_NATIVE_LOOKUP(Engine, AVolume)
DECLARE_NATIVE_LOOKUP(Engine, AEmitter)
DECLARE_NATIVE_LOOKUP(Engine, UParticleEmitter)
DECLARE_NATIVE_LOOKUP(Engine, AAIController)
DECLARE_NATIVE_LOOKUP(Engine, AFileLog)
DECLARE_NATIVE_LOOKUP(Engine, AGameStats)
DECLARE_NATIVE_LOOKUP(Engine, AHUD)
DECLARE_NATIVE_LOOKUP(Engine, AInventoryAttachment)
DECLARE_NATIVE_LOOKUP(Engine, AKVehicle)
DECLARE_NATIVE_LOOKUP(Engine, ASVehicle)
DECLARE_NATIVE_LOOKUP(Engine, UKineticParamsCollision)
DECLARE_NATIVE_LOOKUP(Engine, AKConstraint)
DECLARE_NATIVE_LOOKUP(Engine, AKCarWheelJoint)
DECLARE_NATIVE_LOOKUP(Engine, ANavigationPoint)
DECLARE_NATIVE_LOOKUP(Engine, APawn)
DECLARE_NATIVE_LOOKUP(Engine, AAnimPawn)
DECLARE_NATIVE_LOOKUP(Engine, APickup)
DECLARE_NATIVE_LOOKUP(Engine, AWeapon)
DECLARE_NATIVE_LOOKUP(Engine, UNavigationPointLite)
DECLARE_NATIVE_LOOKUP(Engine, ASceneManager)
DECLARE_NATIVE_LOOKUP(Engine, UInteraction)
DECLARE_NATIVE_LOOKUP(Engine, UInteractionMaster)
DECLARE_NATIVE_LOOKUP(Engine, UTexturePool)
DECLARE_NATIVE_LOOKUP(Engine, UCanvas)
DECLARE_NATIVE_LOOKUP(Engine, UHudEffect)
DECLARE_NATIVE_LOOKUP(Engine, AProjector)
