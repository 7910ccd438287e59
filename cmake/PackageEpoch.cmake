# Read by cpack (through CPACK_PROJECT_CONFIG_FILE): the time the package's
# archive records, the date of the commit it is made from, unless the caller
# chose one. Outside a git checkout the date of the newest changelog entry.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(COMMAND git -C "${SDOBNICA_SOURCE_DIR}" log -1 --format=%ct
                  OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(failed OR NOT epoch MATCHES "^[0-9]+$")
    file(STRINGS "${SDOBNICA_SOURCE_DIR}/resources/package/changelog" trailer REGEX "^ -- " LIMIT_COUNT 1)
    string(REGEX REPLACE "^.*>  " "" date "${trailer}")
    execute_process(COMMAND date -d "${date}" +%s OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE)
  endif()
  if(NOT epoch MATCHES "^[0-9]+$")
    message(FATAL_ERROR "No date for the package: neither a git commit nor a changelog entry")
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
