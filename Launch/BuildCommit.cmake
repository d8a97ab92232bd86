# Writes OUT, a source file defining BuildCommit(), from the checkout at SOURCE_DIR
# ("built without git" when git or the checkout is missing);
# leaves OUT untouched when its text would not change, so nothing rebuilds.
set(COMMIT "built without git")
find_program(GIT git)
if(GIT)
  execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE HASH OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE RC)
  if(RC EQUAL 0 AND HASH)
    set(COMMIT ${HASH})
    execute_process(COMMAND ${GIT} -C ${SOURCE_DIR} status --porcelain --untracked-files=no
                    OUTPUT_VARIABLE CHANGES ERROR_QUIET RESULT_VARIABLE RC)
    if(RC EQUAL 0 AND CHANGES)
      string(APPEND COMMIT "-modified")
    endif()
  endif()
endif()
set(TEXT "#include \"Launch/BuildCommit.h\"\n\nconst char* BuildCommit() { return \"${COMMIT}\"; }\n")
if(EXISTS ${OUT})
  file(READ ${OUT} OLD)
endif()
if(NOT "${OLD}" STREQUAL "${TEXT}")
  file(WRITE ${OUT} "${TEXT}")
endif()
