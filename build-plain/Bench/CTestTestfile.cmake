# CMake generated Testfile for 
# Source directory: /work/wt/d1/Bench
# Build directory: /work/wt/d1/build-plain/Bench
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
