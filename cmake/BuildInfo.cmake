# Writes OUT with the program's version and the commit it is built from; run
# at every build, it leaves OUT untouched when nothing changed.
execute_process(COMMAND git rev-parse --short=10 HEAD
                WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE commit
                OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
if(failed OR commit STREQUAL "")
  set(commit "unknown")
endif()
execute_process(COMMAND git status --porcelain --untracked-files=no
                WORKING_DIRECTORY "${SOURCE_DIR}" OUTPUT_VARIABLE changes ERROR_QUIET)
if(NOT changes STREQUAL "" AND NOT commit STREQUAL "unknown")
  string(APPEND commit "-modified")
endif()
set(text "// Generated at build time.\n#define LMV_VERSION \"${VERSION}\"\n#define LMV_COMMIT \"${commit}\"\n")
if(EXISTS "${OUT}")
  file(READ "${OUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUT}" "${text}")
endif()
