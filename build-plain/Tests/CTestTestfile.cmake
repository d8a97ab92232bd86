# CMake generated Testfile for 
# Source directory: /work/wt/d1/Tests
# Build directory: /work/wt/d1/build-plain/Tests
# 
# This file includes the relevant testing commands required for 
# testing this directory and lists subdirectories to be tested as well.
include("/work/wt/d1/build-plain/Tests/PlatformTestsSuites.cmake")
include("/work/wt/d1/build-plain/Tests/PlatformSDLTestsSuites.cmake")
include("/work/wt/d1/build-plain/Tests/GXTestsSuites.cmake")
include("/work/wt/d1/build-plain/Tests/GXSoftTestsSuites.cmake")
include("/work/wt/d1/build-plain/Tests/GXSoftTestsThreads2.Suites.cmake")
include("/work/wt/d1/build-plain/Tests/GXSoftTestsThreads8.Suites.cmake")
include("/work/wt/d1/build-plain/Tests/CoreTestsSuites.cmake")
include("/work/wt/d1/build-plain/Tests/FoundationTestsSuites.cmake")
include("/work/wt/d1/build-plain/Tests/ObjectTestsSuites.cmake")
include("/work/wt/d1/build-plain/Tests/ScriptTestsSuites.cmake")
include("/work/wt/d1/build-plain/Tests/ToolsTestsSuites.cmake")
include("/work/wt/d1/build-plain/Tests/LaunchTestsSuites.cmake")
include("/work/wt/d1/build-plain/Tests/EngineTestsSuites.cmake")
include("/work/wt/d1/build-plain/Tests/GXRenderTestsSuites.cmake")
include("/work/wt/d1/build-plain/Tests/LaunchEndToEndTestsSuites.cmake")
add_test([=[SampleDiscFixture]=] "/work/wt/d1/build-plain/Tools/SampleDisc/SampleDisc" "/work/wt/d1/build-plain/SampleDisc")
set_tests_properties([=[SampleDiscFixture]=] PROPERTIES  FIXTURES_SETUP "SampleDisc" LABELS "e2e" TIMEOUT "120" _BACKTRACE_TRIPLES "/work/wt/d1/Tests/CMakeLists.txt;110;add_test;/work/wt/d1/Tests/CMakeLists.txt;0;")
add_test([=[SampleDiscPackagesFixture]=] "/work/wt/d1/build-plain/Tools/ScriptPackages/ScriptPackages" "/work/wt/d1/build-plain/SampleDisc/System" "--test-map" "/work/wt/d1/build-plain/SampleDisc/Maps/DiscTestMap.zulmap" "/work/wt/d1/Tools/ScriptPackages/DiscTest.txt")
set_tests_properties([=[SampleDiscPackagesFixture]=] PROPERTIES  DEPENDS "SampleDiscFixture" FIXTURES_SETUP "SampleDisc" LABELS "e2e" TIMEOUT "120" _BACKTRACE_TRIPLES "/work/wt/d1/Tests/CMakeLists.txt;111;add_test;/work/wt/d1/Tests/CMakeLists.txt;0;")
