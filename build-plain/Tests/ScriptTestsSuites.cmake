include([==[/work/wt/d1/Tests/GTestSuites.cmake]==])
vmo_gtest_suites(EXE [==[/work/wt/d1/build-plain/Tests/ScriptTests]==] PREFIX [==[]==] FILTER [==[]==]
                 CASE_TIMEOUT 120 PER_CASE [==[NativesConfigTest|NativesDynamicLoadTest]==] PROPERTIES)
