# The display-free test programs cross-built for Windows and run under Wine
# (scripts/windows/unit-tests): the platform layer's Windows files, the game
# on the headless back end, and the golden run. googletest is built here
# from the host's sources (Debian's libgtest-dev puts them in
# /usr/src/googletest) with the cross compiler.
set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "googletest's sources, built for Windows with the tests")
if(NOT EXISTS ${GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "googletest's sources are not in ${GOOGLETEST_SOURCE_DIR} (scripts/setup --tests installs them)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(TEST_DEFINITIONS SOURCE_DIR="${PROJECT_SOURCE_DIR}" ASSETS_DIR="${PROJECT_SOURCE_DIR}/assets")

add_library(test_core STATIC support/case_names.cpp support/temp_dir.cpp support/work_dir.cpp
  support/windows/system_probe.cpp)
# The support headers for "..." includes only: its process.h would hide the
# C library's <process.h>, which the C++ library includes on Windows.
target_compile_options(test_core PUBLIC -iquote ${CMAKE_CURRENT_SOURCE_DIR}/support)
target_include_directories(test_core PUBLIC ${PROJECT_SOURCE_DIR}/main)
target_compile_definitions(test_core PUBLIC ${TEST_DEFINITIONS})
target_link_libraries(test_core PUBLIC gtest)
add_library(test_game STATIC support/game_fixture.cpp support/level_text_reference.cpp support/street_level.cpp)
target_link_libraries(test_game PUBLIC test_core game platform_headless)

# Left out, being POSIX by nature (their Windows counterparts are in
# unit/windows):
#   process_setup_test  glibc's heap
#   text_files_posix_test  symbolic links, named pipes, errno codes
#   utils_test          a comma-decimal locale made with glibc's localedef
#   picture_cache_test  a file's change time from stat and clock_gettime
#   streams_test        /proc's count of reads, errno texts, mkdtemp
#   failure_test        fork, file modes, the file size limit
#   shipped_levels_test the shipped pictures linked in (symbolic links need a
#                       privilege on Windows)
set(POSIX_ONLY_TESTS process_setup_test text_files_posix_test utils_test picture_cache_test streams_test failure_test
  shipped_levels_test)

function(add_windows_test_folder name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${name}/*.cpp ${name}/windows/*.cpp)
  foreach(test ${POSIX_ONLY_TESTS})
    list(FILTER sources EXCLUDE REGEX "/${test}\\.cpp$")
  endforeach()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE gtest_main gmock ${ARG_LIBS})
  # Console programs whose C++ runtime is linked in: Wine runs them from
  # the build folder with SDL2.dll beside them.
  target_link_options(${name}_tests PRIVATE -static-libgcc -static-libstdc++)
endfunction()

add_windows_test_folder(unit LIBS test_game platform_sdl)
add_windows_test_folder(game LIBS test_game)
