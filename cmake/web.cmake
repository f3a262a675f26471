# The browser build, configured by emcmake (scripts/web/build): the
# libraries from WEB_DEPS_PREFIX (scripts/web/deps), the options every
# program shares, and the page around the game.
set(WEB_DEPS_PREFIX "" CACHE PATH "SDL2 and FreeType built with emscripten (scripts/web/deps prints it)")
if(NOT EXISTS "${WEB_DEPS_PREFIX}/lib/libSDL2.a" OR NOT EXISTS "${WEB_DEPS_PREFIX}/lib/libfreetype.a")
  message(FATAL_ERROR "no SDL2 and FreeType in WEB_DEPS_PREFIX='${WEB_DEPS_PREFIX}' (scripts/web/deps builds them)")
endif()
add_library(PkgConfig::SDL2 INTERFACE IMPORTED)
set_target_properties(PkgConfig::SDL2 PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${WEB_DEPS_PREFIX}/include/SDL2"
  INTERFACE_LINK_LIBRARIES "${WEB_DEPS_PREFIX}/lib/libSDL2.a")
add_library(PkgConfig::FREETYPE INTERFACE IMPORTED)
set_target_properties(PkgConfig::FREETYPE PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${WEB_DEPS_PREFIX}/include/freetype2"
  INTERFACE_LINK_LIBRARIES "${WEB_DEPS_PREFIX}/lib/libfreetype.a")

# Both programs report errors by exceptions: emscripten catches none unless
# asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)
# What SDL2 built outside emscripten's ports needs at its link: two of
# emscripten's JavaScript functions, whose names begin with a "$" no build
# tool passes on unharmed, so they come from a file. The game's renderer,
# which comes with SDL2, draws with WebGL 2 (the GL ES 3.0 its profile names).
file(WRITE ${CMAKE_BINARY_DIR}/sdl2-library-functions.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
set_target_properties(PkgConfig::SDL2 PROPERTIES INTERFACE_LINK_OPTIONS
  "-sMIN_WEBGL_VERSION=2;-sMAX_WEBGL_VERSION=2;-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/sdl2-library-functions.json")

# The demo's libraries (scripts/web/showreel-deps): Irrlicht, its picture
# libraries and the music's, and emscripten's own SDL 1.2, which the engine
# opens its window through, with the fixed-function GL the engine draws
# with emulated over WebGL. SDL2 must never be linked beside it: both define
# SDL_Init and SDL_PollEvent, and the engine would no longer see its events.
set(WEB_SHOWREEL_DEPS_PREFIX "" CACHE PATH "Irrlicht and the demo's libraries built with emscripten (scripts/web/showreel-deps prints it)")
if(NOT EXISTS "${WEB_SHOWREEL_DEPS_PREFIX}/lib/libIrrlicht.a")
  message(FATAL_ERROR "no Irrlicht in WEB_SHOWREEL_DEPS_PREFIX='${WEB_SHOWREEL_DEPS_PREFIX}' (scripts/web/showreel-deps builds it)")
endif()
add_library(showreel_web_libs INTERFACE)
target_include_directories(showreel_web_libs SYSTEM INTERFACE ${WEB_SHOWREEL_DEPS_PREFIX}/include
  ${WEB_SHOWREEL_DEPS_PREFIX}/include/irrlicht)
target_compile_options(showreel_web_libs INTERFACE -sUSE_SDL=1)
foreach(lib Irrlicht png16 jpeg z vorbisfile vorbis ogg)
  target_link_libraries(showreel_web_libs INTERFACE ${WEB_SHOWREEL_DEPS_PREFIX}/lib/lib${lib}.a)
endforeach()
# WebGL 2 rather than 1: textures of any size (the demo's pictures are not
# powers of two).
target_link_options(showreel_web_libs INTERFACE -sUSE_SDL=1 -sLEGACY_GL_EMULATION=1 -sGL_UNSAFE_OPTS=0
  -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2)
set(IRRLICHT_INCLUDE_DIR ${WEB_SHOWREEL_DEPS_PREFIX}/include/irrlicht CACHE PATH "" FORCE)
set(IRRLICHT_LIBRARY ${WEB_SHOWREEL_DEPS_PREFIX}/lib/libIrrlicht.a CACHE FILEPATH "" FORCE)

# Stages files into a folder that emscripten packs as a program's data.
# Every name after FILES is copied into the folder, after DIRS with its
# folder; the folder's stamp, `<folder>/.staged`, is what links wait on.
function(stage_web_data target folder)
  cmake_parse_arguments(ARG "" "" "FILES;DIRS;INTO_FONTS" ${ARGN})
  set(commands COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder} COMMAND ${CMAKE_COMMAND} -E make_directory ${folder})
  set(depends ${ARG_FILES} ${ARG_INTO_FONTS})
  foreach(dir ${ARG_DIRS})
    get_filename_component(name ${dir} NAME)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy_directory ${dir} ${folder}/${name})
    file(GLOB_RECURSE inside CONFIGURE_DEPENDS ${dir}/*)
    list(APPEND depends ${inside})
  endforeach()
  if(ARG_FILES)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E copy ${ARG_FILES} ${folder}/)
  endif()
  if(ARG_INTO_FONTS)
    list(APPEND commands COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/fonts
      COMMAND ${CMAKE_COMMAND} -E copy ${ARG_INTO_FONTS} ${folder}/fonts/)
  endif()
  add_custom_command(OUTPUT ${folder}/.staged ${commands}
    COMMAND ${CMAKE_COMMAND} -E touch ${folder}/.staged
    DEPENDS ${depends}
    COMMENT "Staging the data of ${target}")
  add_custom_target(${target}_data DEPENDS ${folder}/.staged)
  add_dependencies(${target} ${target}_data)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${folder}/.staged)
endfunction()

set(WEB_SITE ${CMAKE_BINARY_DIR}/site)

# The game's page: the program (js, wasm) and its data packed for
# emscripten's file system at /data: its pictures, levels and progress file,
# and the faces its texts are drawn in (the game's font and the message
# box's).
function(add_web_page target)
  set(data ${CMAKE_BINARY_DIR}/web-data)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${WEB_SITE} SUFFIX .js)
  file(GLOB levels CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/level*)
  set(font_dir /usr/share/fonts/truetype/dejavu)
  stage_web_data(${target} ${data} DIRS ${PROJECT_SOURCE_DIR}/assets/Image
    FILES ${levels} ${PROJECT_SOURCE_DIR}/assets/Save
    INTO_FONTS ${font_dir}/DejaVuSans.ttf ${font_dir}/DejaVuSans-Bold.ttf ${font_dir}/DejaVuSans-BoldOblique.ttf)
  target_link_options(${target} PRIVATE
    # A message box runs its own loop inside a frame: the program's stack is
    # put aside while the page runs (Asyncify); SDL's own swap sleeps through
    # a function pointer, so every function may be on that stack.
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
    -lidbfs.js -sEXPORTED_RUNTIME_METHODS=FS,addRunDependency,removeRunDependency
    --exclude-file ${data}/.staged --preload-file ${data}@/data)
endfunction()

# The demo's page: the program and its pictures, models, font and sounds at
# /showreel, where the page starts it. Its screen loop is the desktop's: it
# gives the thread back to the page at every frame (Asyncify), and main's
# end ends the program, which the page shows.
function(add_web_showreel target)
  set(data ${CMAKE_BINARY_DIR}/web-showreel-data)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${WEB_SITE} SUFFIX .js)
  set(assets ${PROJECT_SOURCE_DIR}/assets)
  stage_web_data(${target} ${data} FILES
    ${assets}/start.ogg ${assets}/warning.ogg ${assets}/menu.ogg ${assets}/thunderstorm.ogg ${assets}/oink.ogg
    ${assets}/vorizavu.PNG ${assets}/irrLogo1.jpg ${assets}/contest2.tga ${assets}/skull1.PNG
    ${assets}/particle.tga ${assets}/sydney.bmp ${assets}/sydney.md2 ${assets}/ninja.b3d
    ${assets}/calc16.xml ${assets}/calc16.png)
  # What the engine calls that emscripten's SDL 1.2 and GL emulation lack.
  target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/showreel/platform/emscripten/gl_and_sdl_gaps.cpp)
  target_link_options(${target} PRIVATE
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=262144 -sEXIT_RUNTIME=1
    -sEXPORTED_RUNTIME_METHODS=FS
    --exclude-file ${data}/.staged --preload-file ${data}@/showreel)
endfunction()

# One folder for both pages, zipped as alkash-street-<version>-web.zip: the
# pages themselves (dist/web), each program's js, wasm and data, and the
# licences of everything in it.
function(add_web_zip)
  file(GLOB page_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/dist/web/*)
  set(name alkash-street-${PROJECT_VERSION}-web)
  set(folder ${CMAKE_BINARY_DIR}/${name})
  set(zip ${CMAKE_BINARY_DIR}/${name}.zip)
  set(programs)
  foreach(target ${ARGN})
    list(APPEND programs ${WEB_SITE}/${target}.js ${WEB_SITE}/${target}.wasm ${WEB_SITE}/${target}.data)
  endforeach()
  add_custom_command(OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${folder} ${zip}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${folder}/licenses
    COMMAND ${CMAKE_COMMAND} -E copy ${page_files} ${programs} ${folder}/
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${folder}/licenses/alkash-street.txt
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${WEB_DEPS_PREFIX}/licenses ${folder}/licenses
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${WEB_SHOWREEL_DEPS_PREFIX}/licenses ${folder}/licenses
    COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/fonts-dejavu-core/copyright ${folder}/licenses/fonts-dejavu.txt
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR} zip -qr ${zip} ${name}
    DEPENDS ${ARGN} ${page_files}
    COMMENT "Packing ${name}.zip")
  add_custom_target(web_zip ALL DEPENDS ${zip})
endfunction()
