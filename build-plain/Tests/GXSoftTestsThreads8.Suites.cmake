include([==[/work/wt/d1/Tests/GTestSuites.cmake]==])
vmo_gtest_suites(EXE [==[/work/wt/d1/build-plain/Tests/GXSoftTests]==] PREFIX [==[Threads8.]==] FILTER [==[GXSoftTest.*:GXSoftProgramTest.*:GXSoftFixtureQuad.*:GXSoftSetUpQuad.*:*/GXSoftSetUpRow.*-GXSoftTest.SameImageAtEveryThreadCount:GXSoftTest.LargeDrawsOfEveryKindSameImageAtEveryThreadCount]==]
                 CASE_TIMEOUT 120 PER_CASE PROPERTIES [==[ENVIRONMENT]==] [==[GX_SOFT_TEST_THREADS=8]==])
