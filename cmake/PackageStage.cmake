# Run by cpack on the staged tree before it is archived: the same time on
# every file and folder, and modes that do not depend on the umask of whoever
# built or packaged (folders and programs 0755, everything else 0644).
message(STATUS "Staged tree: ${CPACK_TEMPORARY_DIRECTORY} at $ENV{SOURCE_DATE_EPOCH}")
if(NOT CPACK_TEMPORARY_DIRECTORY OR NOT IS_DIRECTORY "${CPACK_TEMPORARY_DIRECTORY}")
  message(FATAL_ERROR "No staged tree to prepare")
endif()
execute_process(COMMAND chmod -R u=rwX,go=rX "${CPACK_TEMPORARY_DIRECTORY}" RESULT_VARIABLE failed)
if(NOT failed)
  execute_process(COMMAND find "${CPACK_TEMPORARY_DIRECTORY}" -exec touch --no-dereference
                          --date=@$ENV{SOURCE_DATE_EPOCH} {} + RESULT_VARIABLE failed)
endif()
if(failed)
  message(FATAL_ERROR "Could not set the times and modes of the staged tree")
endif()
