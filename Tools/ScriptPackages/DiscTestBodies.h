// The bytecode of the functions DiscTest.txt declares with "body <Name>".
#pragma once

class FScriptPackageComposer;

// Registers every body of the sample disc's test package with the composer.
void AddDiscTestBodies(FScriptPackageComposer& Composer);
