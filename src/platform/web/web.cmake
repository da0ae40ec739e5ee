# The page (included by the top CMakeLists.txt in an Emscripten build): its
# files, and nothing else, in page/ of the build directory: traxel.js +
# traxel.wasm beside our own index.html, the web app manifest with the
# game's icons, and the service worker that keeps them for offline visits.
# Everything comes from Debian's emscripten: no ports, nothing downloaded.

set(WEB_DIR ${CMAKE_SOURCE_DIR}/src/platform/web)
set(PAGE_DIR ${CMAKE_BINARY_DIR}/page)
add_executable(traxel src/app/main_web.cpp)
target_link_libraries(traxel PRIVATE traxel_shell)
set_target_properties(traxel PROPERTIES SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY ${PAGE_DIR})
target_link_options(traxel PRIVATE
  # The game's waits and blocking reads yield to the browser.
  -sASYNCIFY -sASYNCIFY_IMPORTS=[traxel_sleep] -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sEXPORTED_FUNCTIONS=[_main] -sEXPORTED_RUNTIME_METHODS=[]
  -lidbfs.js
  --js-library ${WEB_DIR}/library.js --pre-js ${WEB_DIR}/pre.js)
set_property(TARGET traxel APPEND PROPERTY LINK_DEPENDS
             ${WEB_DIR}/library.js ${WEB_DIR}/pre.js)

# The icons, drawn by the desktop icon's own tool, built here for node and
# run at build time (with node itself: the toolchain's emulator line passes
# an option today's node refuses).
find_program(NODE_PROGRAM NAMES node nodejs NO_CMAKE_FIND_ROOT_PATH)
if(NOT NODE_PROGRAM)
  message(FATAL_ERROR "node is needed to draw the icons: apt-get install "
                      "nodejs")
endif()
find_path(STB_INCLUDE_DIR stb_image_write.h PATH_SUFFIXES stb
          PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH
          DOC "stb single-file headers (Debian: libstb-dev)")
if(NOT STB_INCLUDE_DIR)
  message(FATAL_ERROR "stb_image_write.h not found: apt-get install libstb-dev")
endif()
add_executable(make_icon tools/make_icon.cpp)
target_link_libraries(make_icon PRIVATE traxel_display)
target_include_directories(make_icon SYSTEM PRIVATE ${STB_INCLUDE_DIR})
# Compiled as it loads (the wasm read from disk, not fetched as a URL).
target_link_options(make_icon PRIVATE -sENVIRONMENT=node -sNODERAWFS=1
                    -sWASM_ASYNC_COMPILATION=0)
set(PAGE_ICONS ${PAGE_DIR}/icons/traxel-192.png
               ${PAGE_DIR}/icons/traxel-512.png)
add_custom_command(
  OUTPUT ${PAGE_ICONS}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${PAGE_DIR}/icons
  COMMAND ${NODE_PROGRAM} $<TARGET_FILE:make_icon>
          ${PAGE_DIR}/icons 192 512
  DEPENDS make_icon
  COMMENT "Drawing the page's icons")

# The page itself and its manifest, copied beside the program; then the
# service worker, named by all of them.
set(PAGE_FILES index.html traxel.js traxel.wasm traxel.webmanifest
               icons/traxel-192.png icons/traxel-512.png)
add_custom_command(
  OUTPUT ${PAGE_DIR}/index.html ${PAGE_DIR}/traxel.webmanifest
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_DIR}/index.html
          ${WEB_DIR}/traxel.webmanifest ${PAGE_DIR}
  DEPENDS ${WEB_DIR}/index.html ${WEB_DIR}/traxel.webmanifest)
add_custom_command(
  OUTPUT ${PAGE_DIR}/sw.js
  COMMAND ${CMAKE_COMMAND} -DDIR=${PAGE_DIR} -DTEMPLATE=${WEB_DIR}/sw.js
          "-DFILES=${PAGE_FILES}" -P ${WEB_DIR}/make_sw.cmake
  DEPENDS traxel ${PAGE_DIR}/index.html ${PAGE_DIR}/traxel.webmanifest
          ${PAGE_ICONS} ${WEB_DIR}/sw.js ${WEB_DIR}/make_sw.cmake
          $<TARGET_FILE:traxel>
  VERBATIM)
add_custom_target(page ALL DEPENDS ${PAGE_DIR}/sw.js)
