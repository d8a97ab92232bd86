# Included by CTest before it runs the tests (a TEST_INCLUDE_FILES entry that
# vmo_add_test_binary writes): lists the test cases of one GoogleTest binary and adds
# one CTest test per test suite, which runs that suite's cases in one process. Under
# the sanitizers a test process costs about half a second to start and end (the
# instrumented globals and the leak check), more than most cases take.
# Suites whose cases need a fresh process each (they leave state behind that the
# next case would see) run one process per case; SHARED names suites that PER_CASE
# matches whose cases nonetheless run in one process.
# With GROUP_CASES, the suites that would run a process each are run in groups
# instead: consecutive suites (in the binary's order) share one process up to that
# many cases, which also spares the fixtures' packages composed once per process.
# ALONE names suites that keep a process of their own, as do the SHARED ones. A
# group's CTest name is its suites' names joined by ":", so that `ctest -R Suite`
# still finds each suite.
#
# vmo_gtest_suites(EXE exe PREFIX prefix FILTER gtest-filter CASE_TIMEOUT seconds
#                  GROUP_CASES cases PER_CASE suite-regexes... SHARED suite-regexes...
#                  ALONE suite-regexes... PROPERTIES props...)
# A test's time limit is CASE_TIMEOUT for its first case and 10 s for each further
# one; its COST (CTest starts the costliest first until it has timings of its own)
# is its number of cases.
function(vmo_gtest_suites)
  cmake_parse_arguments(ARG "" "EXE;PREFIX;FILTER;CASE_TIMEOUT;GROUP_CASES" "PER_CASE;SHARED;ALONE;PROPERTIES" ${ARGN})
  get_filename_component(BINARY "${ARG_EXE}" NAME)
  if(NOT EXISTS "${ARG_EXE}")
    # Fails under CTest as a test whose program is missing.
    add_test("${ARG_PREFIX}${BINARY}_NOT_BUILT" "${ARG_EXE}")
    return()
  endif()
  set(LIST_ARGS --gtest_list_tests)
  if(ARG_FILTER)
    list(APPEND LIST_ARGS "--gtest_filter=${ARG_FILTER}")
  endif()
  execute_process(COMMAND "${ARG_EXE}" ${LIST_ARGS}
                  OUTPUT_VARIABLE OUT ERROR_VARIABLE ERR RESULT_VARIABLE RC TIMEOUT 60)
  if(NOT RC EQUAL 0)
    message(FATAL_ERROR "${ARG_EXE} --gtest_list_tests failed (${RC}):\n${OUT}\n${ERR}")
  endif()

  # The listing: "Suite." (maybe followed by a "# TypeParam" comment) at the start
  # of a line, then "  Case" lines (maybe followed by a "# GetParam()" comment).
  string(REPLACE ";" "\\;" OUT "${OUT}")
  string(REPLACE "\n" ";" LINES "${OUT}")
  set(SUITES)
  set(SUITE)
  foreach(LINE IN LISTS LINES)
    if(LINE MATCHES "^([^ #][^ ]*)\\.")
      set(SUITE "${CMAKE_MATCH_1}")
      if(SUITE MATCHES "^DISABLED_|/DISABLED_")
        set(SUITE)
      else()
        list(APPEND SUITES "${SUITE}")
        set(CASES_${SUITE})
      endif()
    elseif(SUITE AND LINE MATCHES "^  ([^ #]+)")
      # (The next MATCHES clears CMAKE_MATCH_1.)
      set(CASE "${CMAKE_MATCH_1}")
      if(NOT CASE MATCHES "^DISABLED_")
        list(APPEND CASES_${SUITE} "${SUITE}.${CASE}")
      endif()
    endif()
  endforeach()

  set(GROUP)
  set(GROUP_COUNT 0)
  foreach(SUITE IN LISTS SUITES)
    list(LENGTH CASES_${SUITE} COUNT)
    if(COUNT EQUAL 0)
      continue()
    endif()
    set(EACH_CASE OFF)
    foreach(PATTERN IN LISTS ARG_PER_CASE)
      if(SUITE MATCHES "^(${PATTERN})$")
        set(EACH_CASE ON)
      endif()
    endforeach()
    # A SHARED suite was checked alone: it keeps a process of its own.
    set(ALONE ${EACH_CASE})
    foreach(PATTERN IN LISTS ARG_SHARED)
      if(SUITE MATCHES "^(${PATTERN})$")
        set(EACH_CASE OFF)
      endif()
    endforeach()
    if(EACH_CASE)
      foreach(CASE IN LISTS CASES_${SUITE})
        add_test("${ARG_PREFIX}${CASE}" "${ARG_EXE}" "--gtest_filter=${CASE}")
        set_tests_properties("${ARG_PREFIX}${CASE}" PROPERTIES TIMEOUT ${ARG_CASE_TIMEOUT} ${ARG_PROPERTIES})
      endforeach()
      continue()
    endif()
    foreach(PATTERN IN LISTS ARG_ALONE)
      if(SUITE MATCHES "^(${PATTERN})$")
        set(ALONE ON)
      endif()
    endforeach()
    if(NOT ARG_GROUP_CASES OR ALONE)
      _vmo_gtest_group_test("${SUITE}")
      continue()
    endif()
    # A suite that would take the group past its size closes it first.
    math(EXPR AFTER "${GROUP_COUNT} + ${COUNT}")
    if(GROUP AND AFTER GREATER ARG_GROUP_CASES)
      _vmo_gtest_group_test("${GROUP}")
      set(GROUP)
      set(GROUP_COUNT 0)
    endif()
    list(APPEND GROUP "${SUITE}")
    math(EXPR GROUP_COUNT "${GROUP_COUNT} + ${COUNT}")
  endforeach()
  if(GROUP)
    _vmo_gtest_group_test("${GROUP}")
  endif()
endfunction()

# One CTest test that runs the given suites' cases in one process (the caller's
# ARG_* and CASES_* variables).
macro(_vmo_gtest_group_test GROUP_SUITES)
  set(_FILTER)
  set(_COUNT 0)
  foreach(_SUITE IN ITEMS ${GROUP_SUITES})
    # The cases by name when the listing was filtered: the suite runs only those.
    if(ARG_FILTER)
      list(APPEND _FILTER ${CASES_${_SUITE}})
    else()
      list(APPEND _FILTER "${_SUITE}.*")
    endif()
    list(LENGTH CASES_${_SUITE} _N)
    math(EXPR _COUNT "${_COUNT} + ${_N}")
  endforeach()
  list(JOIN _FILTER ":" _FILTER)
  set(_NAMES ${GROUP_SUITES})
  list(JOIN _NAMES ":" _NAME)
  set(_NAME "${ARG_PREFIX}${_NAME}")
  add_test("${_NAME}" "${ARG_EXE}" "--gtest_filter=${_FILTER}")
  math(EXPR _TIMEOUT "${ARG_CASE_TIMEOUT} + 10 * (${_COUNT} - 1)")
  set_tests_properties("${_NAME}" PROPERTIES TIMEOUT ${_TIMEOUT} COST ${_COUNT} ${ARG_PROPERTIES})
endmacro()
