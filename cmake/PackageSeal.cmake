# Run by cpack on each finished package: the ar container takes its members'
# modes from the packager's umask; written again in ar's deterministic mode
# (owner 0, mode 0644, no times) it is the same for everyone. The members
# themselves, and their order, are left as they are.
find_program(AR_EXECUTABLE NAMES ar REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.deb$")
    continue()
  endif()
  set(work "${package}.members")
  file(REMOVE_RECURSE "${work}")
  file(MAKE_DIRECTORY "${work}")
  execute_process(COMMAND ${AR_EXECUTABLE} t "${package}" OUTPUT_VARIABLE members
                  RESULT_VARIABLE failed OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT failed)
    string(REPLACE "\n" ";" members "${members}")
    execute_process(COMMAND ${AR_EXECUTABLE} x "${package}" WORKING_DIRECTORY "${work}" RESULT_VARIABLE failed)
  endif()
  if(NOT failed)
    file(REMOVE "${package}")
    execute_process(COMMAND ${AR_EXECUTABLE} rcSD "${package}" ${members} WORKING_DIRECTORY "${work}"
                    RESULT_VARIABLE failed)
  endif()
  file(REMOVE_RECURSE "${work}")
  if(failed)
    message(FATAL_ERROR "Could not rewrite ${package}")
  endif()
endforeach()
