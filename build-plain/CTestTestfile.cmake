# CMake generated Testfile for 
# Source directory: /work/wt/d1
# Build directory: /work/wt/d1/build-plain
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
subdirs("Platform")
subdirs("Core")
subdirs("Engine")
subdirs("GXRender")
subdirs("Launch")
subdirs("Tools")
subdirs("Tests/Support")
subdirs("Tests")
subdirs("Bench")
