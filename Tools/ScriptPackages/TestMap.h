// The sample disc's maps, written with the package saver: the entry level
// "Entry", the menu map "Menu_map" and the test map. Each holds a level
// "MyLevel" whose actor list starts with its level info and the default
// brush; the menu map and the test map add DiscTest.DiscTraveller and name
// their games, DiscTest.DiscGame and DiscTest.DiscTestMapGame. The test map also holds a
// DiscTest.DiscCheckpointed (an actor that checkpoints keep) and objects of
// DiscTest.DiscThing with values other than the defaults, one referring to
// another, and a DiscTest.DiscSoundMaker given the sounds "Everything.OneShot"
// and "Everything.Damaged" (the package "Everything" must be in memory:
// MakeSoundPackage or WriteSoundPackage first), and an Engine.Decoration
// drawing the character "DiscCharacter.Soldier" (CharacterPackage.h). The
// surfaces of the rooms of the test map and the menu map name the textures of
// "t_disctest" (in memory too: MakeTexturePackage or WriteTexturePackage first).
// The test map's projector looks down at the first room's floor, and its lamp
// (an Engine.Light with a corona) lights both rooms' floors and walls through a
// light-map page of the model. Every map with rooms holds a sheet brush
// ("PortalBrush0") whose polygons are the doorways' portals.
#pragma once

#include <string>
#include <vector>

#include "Core/Foundation/String.h"

class FScriptPackageComposer;

// Composes DiscTest under its own name (so the maps' imports name DiscTest),
// makes the test map package named after the file's stem and saves it with
// SavePackage to HostPath (a host path), then "Entry.zulmap",
// "Menu_map.zulmap" (a level without physics), "DiscKineticMap.zulmap"
// (the two rooms, game DiscTest.DiscKineticGame, a DiscTest.DiscCrate of
// DiscWorld's crate mesh on a blocking volume, the dropped impact crate and
// the ragdoll DiscTest.DiscFigure of DiscCharacter.Figure) and "DiscOutdoorMap.zulmap"
// (OutdoorMap.h; "DiscOutdoor" in memory) beside it; false with
// Error on failure. Written receives
// the file names in the order written.
bool WriteTestMap(const char* HostPath, FScriptPackageComposer& Composer, FString* Error,
                  std::vector<std::string>* Written = nullptr);
