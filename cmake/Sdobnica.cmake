# Shared CMake helpers. Sources are listed by name, so that a new file shows in
# the CMake diff of the change that adds it.

# The habits of the program's own code, linked privately by every target made
# of it (tests and benchmarks are not): no implicit conversions between text
# and bytes, no Qt keywords that collide with other libraries, no Qt API
# deprecated up to the oldest Qt supported, and warnings beyond -Wall -Wextra.
add_library(sdobnica_habits INTERFACE)
target_compile_definitions(sdobnica_habits INTERFACE
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_NO_CAST_FROM_BYTEARRAY
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_USE_QSTRINGBUILDER
  QT_NO_KEYWORDS
  QT_DISABLE_DEPRECATED_BEFORE=0x060400)
target_compile_options(sdobnica_habits INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual -Wcast-qual -Wformat=2 -Wundef -pedantic>
  $<$<CXX_COMPILER_ID:GNU>:-Wshadow=compatible-local>
  $<$<CXX_COMPILER_ID:Clang>:-Wshadow-uncaptured-local>)

# sdobnica_library(<name> SOURCES ... [DEPS ...]): one folder's non-window code.
function(sdobnica_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  target_link_libraries(${name} PRIVATE sdobnica_habits)
endfunction()

# sdobnica_windows(SOURCES ... [DEPS ...]): adds one folder's windows to the one
# `windows` library (declared in the top CMakeLists.txt). The windows reach each
# other through their global references, so they cannot be separate libraries.
function(sdobnica_windows)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  target_sources(windows PRIVATE ${ARG_SOURCES})
  target_link_libraries(windows PUBLIC ${ARG_DEPS})
endfunction()

# Registers one test executable per listed test_*.cpp, each built with the
# given SUPPORT sources. CORE tests open no window: they link the core test
# support only and start no QApplication (so no widgets, no web engine); the
# others link the GUI layer. Tests run offscreen, in test mode for standard
# paths, under a pinned comma-decimal locale. A folder may call this more than
# once; every test_*.cpp of the folder must be listed in one of the calls.
# sdobnica_tests([CORE] TESTS ... [SUPPORT ...] LIBS ... [LABELS ...] [ENV ...])
function(sdobnica_tests)
  cmake_parse_arguments(ARG "CORE" "" "TESTS;SUPPORT;LIBS;LABELS;ENV" ${ARGN})
  get_filename_component(dir ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  get_property(checked DIRECTORY PROPERTY SDOBNICA_TESTS_LISTED SET)
  if(NOT checked)
    cmake_language(DEFER CALL _sdobnica_check_tests_listed)
  endif()
  set_property(DIRECTORY APPEND PROPERTY SDOBNICA_TESTS_LISTED ${ARG_TESTS})
  if(ARG_CORE)
    set(support testsupport_core)
    set(pch testpch_core)
  else()
    set(support testsupport_gui)
    set(pch testpch_gui)
  endif()
  # The support sources shared by a folder's tests compile once, not once per
  # test: one object library per set of sources and libraries.
  set(shared_support "")
  set(support_sources ${ARG_SUPPORT})
  list(FILTER support_sources INCLUDE REGEX "\\.cpp$")
  if(support_sources)
    string(MD5 key "${ARG_SUPPORT};${ARG_LIBS};${support}")
    string(SUBSTRING ${key} 0 8 key)
    set(shared_support ${dir}_support_${key})
    if(NOT TARGET ${shared_support})
      add_library(${shared_support} OBJECT ${ARG_SUPPORT})
      target_link_libraries(${shared_support} PUBLIC ${ARG_LIBS} ${support})
      target_include_directories(${shared_support} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
      target_compile_options(${shared_support} PRIVATE "$<$<CXX_COMPILER_ID:GNU,Clang>:-O0;-U_FORTIFY_SOURCE>")
      set_target_properties(${shared_support} PROPERTIES AUTOUIC ON AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_SOURCE_DIR})
      target_precompile_headers(${shared_support} REUSE_FROM ${pch})
    endif()
  endif()
  foreach(src IN LISTS ARG_TESTS)
    get_filename_component(base ${src} NAME_WE)
    set(target ${dir}_${base})
    if(shared_support)
      add_executable(${target} ${src})
      target_link_libraries(${target} PRIVATE ${shared_support})
    else()
      add_executable(${target} ${src} ${ARG_SUPPORT})
    endif()
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} ${support})
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    # Test code gains nothing from optimisation and compiles far faster without;
    # fortify, which needs optimisation, goes with it.
    target_compile_options(${target} PRIVATE "$<$<CXX_COMPILER_ID:GNU,Clang>:-O0;-U_FORTIFY_SOURCE>")
    # Tests may carry small probe layouts of their own next to their sources.
    set_target_properties(${target} PROPERTIES AUTOUIC ON AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_SOURCE_DIR})
    target_precompile_headers(${target} REUSE_FROM ${pch})
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
      LABELS "${dir};${ARG_LABELS}"
      TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LANG=C.UTF-8;SDOBNICA_TEST_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures;SDOBNICA_BUILD_DIR=${CMAKE_BINARY_DIR};${ARG_ENV}")
  endforeach()
endfunction()

# A test file left out of every list would silently never run.
function(_sdobnica_check_tests_listed)
  get_filename_component(dir ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  get_property(listed DIRECTORY PROPERTY SDOBNICA_TESTS_LISTED)
  file(GLOB present RELATIVE ${CMAKE_CURRENT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  foreach(file IN LISTS present)
    if(NOT file IN_LIST listed)
      message(FATAL_ERROR "tests/${dir}/${file} is not listed in tests/${dir}/CMakeLists.txt")
    endif()
  endforeach()
endfunction()

# sdobnica_forbid_links(<target> <library>...): configuring fails when target
# reaches any of the libraries through its link dependencies, so that a layer
# meant to stay free of widgets (or of Gui) stays so. Checked once every
# target is declared; a target not built in this configuration is skipped.
# A library named without a target (-lmdb, /usr/lib/.../libmdb.so.3) matches
# its bare name ("mdb").
function(sdobnica_forbid_links target)
  # A deferred call expands its arguments when it runs: expand them now.
  list(JOIN ARGN " " forbidden)
  cmake_language(EVAL CODE
    "cmake_language(DEFER DIRECTORY \"${CMAKE_SOURCE_DIR}\" CALL _sdobnica_check_links ${target} ${forbidden})")
endfunction()

function(_sdobnica_check_links target)
  if(NOT TARGET ${target})
    return()
  endif()
  set(forbidden ${ARGN})
  set(queue ${target})
  set(seen)
  while(queue)
    list(POP_FRONT queue current)
    if(current IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${current})
    if(current IN_LIST forbidden)
      message(FATAL_ERROR "${target} must not link ${current}")
    endif()
    if(NOT TARGET ${current})
      get_filename_component(bare "${current}" NAME)
      string(REGEX REPLACE "^(-l|lib)" "" bare "${bare}")
      string(REGEX REPLACE "\\.(so(\\..*)?|a|dylib|lib|dll)$" "" bare "${bare}")
      if(bare IN_LIST forbidden)
        message(FATAL_ERROR "${target} must not link ${current}")
      endif()
      continue()
    endif()
    get_target_property(type ${current} TYPE)
    set(deps)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${current} LINK_LIBRARIES)
      if(direct)
        list(APPEND deps ${direct})
      endif()
    endif()
    get_target_property(interface ${current} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND deps ${interface})
    endif()
    foreach(dep IN LISTS deps)
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
      if(NOT dep MATCHES "^\\$<")
        list(APPEND queue ${dep})
      endif()
    endforeach()
  endwhile()
endfunction()
