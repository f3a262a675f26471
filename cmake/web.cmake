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

# The game reports its errors by exceptions: emscripten catches none unless
# asked. WebGL 2 is the GL ES 3.0 the renderer's profile names.
add_compile_options(-fexceptions)
# What SDL2 built outside emscripten's ports needs at its link: two of
# emscripten's JavaScript functions, whose names begin with a "$" no build
# tool passes on unharmed, so they come from a file.
file(WRITE ${CMAKE_BINARY_DIR}/sdl2-library-functions.json "[\"$autoResumeAudioContext\", \"$dynCall\"]\n")
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2
  -sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=@${CMAKE_BINARY_DIR}/sdl2-library-functions.json)

# The page: the program (js, wasm), its data packed for emscripten's file
# system at /data, the page itself, and the licences, in one folder,
# zipped as alkash-street-<version>-web.zip.
function(add_web_page target)
  set(site ${CMAKE_BINARY_DIR}/site)
  set(data ${CMAKE_BINARY_DIR}/web-data)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${site} SUFFIX .js)
  # The game's data: its pictures, levels and progress file, and the faces
  # its texts are drawn in (the game's font and the message box's).
  file(GLOB levels CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/level*)
  file(GLOB_RECURSE pictures CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/assets/Image/*)
  set(font_dir /usr/share/fonts/truetype/dejavu)
  set(fonts ${font_dir}/DejaVuSans.ttf ${font_dir}/DejaVuSans-Bold.ttf ${font_dir}/DejaVuSans-BoldOblique.ttf)
  add_custom_command(OUTPUT ${data}/.staged
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${data}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${data}/fonts
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${PROJECT_SOURCE_DIR}/assets/Image ${data}/Image
    COMMAND ${CMAKE_COMMAND} -E copy ${levels} ${PROJECT_SOURCE_DIR}/assets/Save ${data}/
    COMMAND ${CMAKE_COMMAND} -E copy ${fonts} ${data}/fonts/
    COMMAND ${CMAKE_COMMAND} -E touch ${data}/.staged
    DEPENDS ${levels} ${pictures} ${PROJECT_SOURCE_DIR}/assets/Save
    COMMENT "Staging the page's data")
  add_custom_target(${target}_data DEPENDS ${data}/.staged)
  add_dependencies(${target} ${target}_data)
  target_link_options(${target} PRIVATE
    # A message box runs its own loop inside a frame: the program's stack is
    # put aside while the page runs (Asyncify); SDL's own swap sleeps through
    # a function pointer, so every function may be on that stack.
    -sASYNCIFY -sASYNCIFY_STACK_SIZE=65536
    -lidbfs.js -sEXPORTED_RUNTIME_METHODS=FS,addRunDependency,removeRunDependency
    --exclude-file ${data}/.staged --preload-file ${data}@/data)
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${data}/.staged)

  file(GLOB page_files CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/dist/web/*)
  set(name alkash-street-${PROJECT_VERSION}-web)
  set(zip ${CMAKE_BINARY_DIR}/${name}.zip)
  add_custom_command(OUTPUT ${zip}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/${name} ${zip}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/${name}/licenses
    COMMAND ${CMAKE_COMMAND} -E copy ${page_files} ${CMAKE_BINARY_DIR}/${name}/
    COMMAND ${CMAKE_COMMAND} -E copy ${site}/${target}.js ${site}/${target}.wasm ${site}/${target}.data
            ${CMAKE_BINARY_DIR}/${name}/
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/${name}/licenses/alkash-street.txt
    COMMAND ${CMAKE_COMMAND} -E copy_directory ${WEB_DEPS_PREFIX}/licenses ${CMAKE_BINARY_DIR}/${name}/licenses
    COMMAND ${CMAKE_COMMAND} -E copy /usr/share/doc/fonts-dejavu-core/copyright
            ${CMAKE_BINARY_DIR}/${name}/licenses/fonts-dejavu.txt
    COMMAND ${CMAKE_COMMAND} -E chdir ${CMAKE_BINARY_DIR} zip -qr ${zip} ${name}
    DEPENDS ${target} ${page_files}
    COMMENT "Packing ${name}.zip")
  add_custom_target(web_zip ALL DEPENDS ${zip})
endfunction()
