# The Windows program, cross-built with mingw-w64 as a project of its own in
# <build>/windows, so that building the Linux tree builds both programs. Its
# executables land in TARNWICK_WINDOWS_BIN (tarnwick.exe, tarnwick-fold.exe,
# and the tools of the Wine tests), its zip in <build>/windows.
# The sanitizer build leaves it out: nothing of it runs under the sanitizers.
# Included once, by the root CMakeLists.txt.
include_guard(GLOBAL)

if(WIN32)
  # Inside the Windows build: the programs that only the Wine tests run
  # (tests/windows/tools, added by the root CMakeLists.txt).
  option(TARNWICK_WINDOWS_TEST_TOOLS "Build the Windows test tools" OFF)
  return()
endif()

option(TARNWICK_WINDOWS "Also cross-build the Windows program (mingw-w64, i686)" ON)
set(TARNWICK_WINDOWS_DIR ${CMAKE_BINARY_DIR}/windows CACHE INTERNAL
    "The Windows build inside the Linux build tree")
set(TARNWICK_WINDOWS_BIN ${TARNWICK_WINDOWS_DIR}/bin CACHE INTERNAL
    "Where the cross-built Windows executables are")

if(TARNWICK_SANITIZE OR NOT TARNWICK_WINDOWS)
  set(TARNWICK_WINDOWS_BUILT OFF CACHE INTERNAL "")
  return()
endif()

find_program(TARNWICK_MINGW_CXX i686-w64-mingw32-g++-posix)
if(NOT TARNWICK_MINGW_CXX)
  message(FATAL_ERROR "i686-w64-mingw32-g++-posix not found: run tools/setup.sh, "
                      "or configure with -DTARNWICK_WINDOWS=OFF")
endif()

include(ExternalProject)
ExternalProject_Add(tarnwick_windows
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${TARNWICK_WINDOWS_DIR}
  CMAKE_GENERATOR ${CMAKE_GENERATOR}
  CMAKE_ARGS
    -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-i686.cmake
    -DCMAKE_BUILD_TYPE=Release
    -DTARNWICK_TESTS=OFF
    -DTARNWICK_WINDOWS_TEST_TOOLS=ON
    -DCMAKE_RUNTIME_OUTPUT_DIRECTORY=${TARNWICK_WINDOWS_BIN}
  # The programs, their zip and the test tools; nothing else of the tree.
  BUILD_COMMAND ${CMAKE_COMMAND} --build <BINARY_DIR> --target windows_zip windows_test_tools
  BUILD_ALWAYS ON
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${TARNWICK_WINDOWS_BIN}/tarnwick.exe)
set(TARNWICK_WINDOWS_BUILT ON CACHE INTERNAL "")
