# SPDX-License-Identifier: GPL-3.0-or-later
# Writes OUTPUT, a header defining HARVANE_REVISION: REVISION when given, else what git says of
# SOURCE_DIR (the commit, "-dirty" when files differ from it), else "unknown". The file is written
# only when its text changes, so that a build without a new revision recompiles nothing.
if(REVISION STREQUAL "")
  set(REVISION unknown)
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} describe --always --dirty --abbrev=12
                    OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
                    RESULT_VARIABLE status ERROR_QUIET)
    if(status EQUAL 0 AND NOT described STREQUAL "")
      set(REVISION ${described})
    endif()
  endif()
endif()
set(text "// Made by cmake/BuildRevision.cmake at build time.\n#define HARVANE_REVISION \"${REVISION}\"\n")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()
