// The code of the sample disc's test classes (DiscTest.txt) that the
// assembler text cannot say: bodies built in C++ and registered by name.
#pragma once

class FScriptPackageComposer;

// Registers "DiscTravellerTick" (the tick of DiscTest.DiscTraveller and
// DiscTest.DiscGame), "DiscGameLogin" (DiscTest.DiscTestMapGame's login: a
// player controller for the viewport) and "DiscSoundMakerTick" (the tick of
// DiscTest.DiscSoundMaker, which hands its sounds to that player).
void AddDiscTestBodies(FScriptPackageComposer& Composer);
