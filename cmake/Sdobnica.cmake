# Shared CMake helpers. Every folder is a static library built from the sources
# it holds, so adding a file needs no edit here.

set(SDOBNICA_WINDOW_LIBS "" CACHE INTERNAL "")

# sdobnica_library(<name> [WINDOWS] [DEPS ...])
function(sdobnica_library name)
  cmake_parse_arguments(ARG "WINDOWS" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
    ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  add_library(${name} STATIC ${sources})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  if(ARG_WINDOWS)
    add_dependencies(${name} forms)
    target_include_directories(${name} PUBLIC ${SDOBNICA_FORMS_INCLUDE})
    set(SDOBNICA_WINDOW_LIBS ${SDOBNICA_WINDOW_LIBS} ${name} CACHE INTERNAL "")
  endif()
endfunction()

function(sdobnica_link_windows)
  foreach(lib IN LISTS SDOBNICA_WINDOW_LIBS)
    set(others ${SDOBNICA_WINDOW_LIBS})
    list(REMOVE_ITEM others ${lib})
    target_link_libraries(${lib} PUBLIC ${others})
  endforeach()
endfunction()

# Registers one test executable per tests/<dir>/test_*.cpp. Tests run offscreen,
# in test mode for standard paths, under a pinned comma-decimal locale.
# sdobnica_tests(LIBS ... [LABELS ...] [ENV ...])
function(sdobnica_tests)
  cmake_parse_arguments(ARG "" "" "LIBS;LABELS;ENV" ${ARGN})
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/test_*.cpp)
  get_filename_component(dir ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  file(GLOB extra CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/support_*.cpp
                                    ${CMAKE_CURRENT_SOURCE_DIR}/support_*.h)
  foreach(src IN LISTS tests)
    get_filename_component(base ${src} NAME_WE)
    set(target ${dir}_${base})
    add_executable(${target} ${src} ${extra})
    target_link_libraries(${target} PRIVATE ${ARG_LIBS} testsupport Qt6::Test)
    target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
    # Test code gains nothing from optimisation and compiles far faster without.
    target_compile_options(${target} PRIVATE $<$<CXX_COMPILER_ID:GNU,Clang>:-O0>)
    # Tests may carry small probe layouts of their own next to their sources.
    set_target_properties(${target} PROPERTIES AUTOUIC ON AUTOUIC_SEARCH_PATHS ${CMAKE_CURRENT_SOURCE_DIR})
    add_test(NAME ${target} COMMAND ${target})
    set_tests_properties(${target} PROPERTIES
      LABELS "${dir};${ARG_LABELS}"
      TIMEOUT 300
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LC_ALL=C.UTF-8;LANG=C.UTF-8;SDOBNICA_TEST_FIXTURES=${CMAKE_SOURCE_DIR}/tests/fixtures;SDOBNICA_BUILD_DIR=${CMAKE_BINARY_DIR};${ARG_ENV}")
  endforeach()
endfunction()
