# The display-free test programs built with emscripten and run under Node
# (scripts/web/check): the platform layer as the browser build has it, the
# game on the headless back end, and the golden run. googletest is built
# here from the host's sources (Debian's libgtest-dev puts them in
# /usr/src/googletest). The programs see the host's files as they are
# (NODERAWFS): their temporary folders, the project's assets.
set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "googletest's sources, built with the tests")
if(NOT EXISTS ${GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "googletest's sources are not in ${GOOGLETEST_SOURCE_DIR} (scripts/setup --tests installs them)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK ON CACHE BOOL "" FORCE)
set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

set(TEST_DEFINITIONS SOURCE_DIR="${PROJECT_SOURCE_DIR}" ASSETS_DIR="${PROJECT_SOURCE_DIR}/assets")

add_library(test_core STATIC support/case_names.cpp support/temp_dir.cpp support/work_dir.cpp
  support/posix/system_probe.cpp)
target_include_directories(test_core PUBLIC support ${PROJECT_SOURCE_DIR}/main)
target_compile_definitions(test_core PUBLIC ${TEST_DEFINITIONS})
target_link_libraries(test_core PUBLIC gtest)
add_library(test_game STATIC support/game_fixture.cpp support/level_text_reference.cpp support/street_level.cpp)
target_link_libraries(test_game PUBLIC test_core game platform_headless)

# Left out, and why:
#   process_setup_test  glibc's heap and the environment's character type (a
#                       page's process needs no set-up)
set(WEB_LEFT_OUT_TESTS process_setup_test)

function(add_web_test_folder name)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${name}/*.cpp)
  foreach(test ${WEB_LEFT_OUT_TESTS})
    list(FILTER sources EXCLUDE REGEX "/${test}\\.cpp$")
  endforeach()
  add_executable(${name}_tests ${sources})
  target_link_libraries(${name}_tests PRIVATE gtest_main gmock ${ARG_LIBS})
  target_link_options(${name}_tests PRIVATE -sNODERAWFS=1 -sEXIT_RUNTIME=1 -sENVIRONMENT=node)
endfunction()

add_web_test_folder(unit LIBS test_game platform_sdl)
add_web_test_folder(game LIBS test_game)
