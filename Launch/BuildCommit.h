// The commit the program was built from, for --version. The build writes its
// definition (BuildCommit.cmake, into the build tree) at every build, and the file
// changes only when the commit does.
#pragma once

// The abbreviated commit hash, with "-modified" when the tree had changes; "unknown"
// outside a git checkout or without git.
const char* BuildCommit();
