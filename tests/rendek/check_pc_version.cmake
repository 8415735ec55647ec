# Checks that rendek.pc tells the version of the library it describes.
# cmake -DPC_FILE=<rendek.pc> -DLIBRARY_FILE=<librendek.so.X.Y.Z> -P check_pc_version.cmake
file(STRINGS "${PC_FILE}" version_line REGEX "^Version:")
string(REGEX REPLACE "^Version:[ \t]*" "" pc_version "${version_line}")
get_filename_component(library_name "${LIBRARY_FILE}" NAME)
string(REGEX MATCH "\\.so\\.([0-9]+\\.[0-9]+\\.[0-9]+)$" matched "${library_name}")
set(library_version "${CMAKE_MATCH_1}")
if(library_version STREQUAL "")
  message(FATAL_ERROR "no version in the library file name ${library_name}")
endif()
if(NOT pc_version STREQUAL library_version)
  message(FATAL_ERROR "rendek.pc says version '${pc_version}', the library is ${library_version}")
endif()
message(STATUS "rendek.pc version ${pc_version} matches ${library_name}")
