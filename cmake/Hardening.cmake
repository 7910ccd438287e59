# The hardening Debian builds its packages with, as dpkg-buildflags gives it
# (stack protector, format checks, _FORTIFY_SOURCE, read-only relocations
# bound at start-up), for every build, so that the tests run the code that
# ships. The sanitizers bring their own checks and do not mix with fortify.
option(SDOBNICA_HARDENING "Build with dpkg-buildflags' hardening flags" ON)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
if(SDOBNICA_HARDENING AND DPKG_BUILDFLAGS AND NOT SDOBNICA_SANITIZE AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(hardening_flags)
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all DEB_BUILD_OPTIONS=
              ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "dpkg-buildflags --get ${kind} failed")
    endif()
    separate_arguments(flags UNIX_COMMAND "${flags}")
    foreach(flag IN LISTS flags)
      # The build type chooses optimisation and debug information; the path
      # mapping below names this tree rather than dpkg's working folder.
      if(flag MATCHES "^-(g|O)" OR flag MATCHES "prefix-map=")
        continue()
      endif()
      if(kind STREQUAL "LDFLAGS")
        add_link_options(${flag})
      elseif(flag MATCHES "^-D_FORTIFY_SOURCE")
        # Fortify needs an optimising build; glibc warns (an error under
        # -Werror) at -O0.
        add_compile_options($<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:${flag}>)
      else()
        add_compile_options(${flag})
      endif()
      list(APPEND hardening_flags ${flag})
    endforeach()
  endforeach()
  message(STATUS "Hardening: ${hardening_flags}")
endif()

# No build folder in what is built: file names in debug information and
# __FILE__ are relative to the tree. A Debug build keeps them whole, so that
# a debugger started anywhere finds the sources.
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-ffile-prefix-map=${CMAKE_SOURCE_DIR}=.;-ffile-prefix-map=${CMAKE_BINARY_DIR}=.>")
endif()
