# The version of the program and the tools, from project(VERSION) only:
# #include "Version.h" gives SDOBNICA_VERSION.
configure_file(${CMAKE_CURRENT_LIST_DIR}/Version.h.in ${CMAKE_BINARY_DIR}/generated/Version.h @ONLY)
include_directories(${CMAKE_BINARY_DIR}/generated)
