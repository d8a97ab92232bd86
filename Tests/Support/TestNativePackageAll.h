// Every class of the test native package at once.
#pragma once

// Registers every class of the test package (each has a script layout table).
void RegisterEveryTestClass();
