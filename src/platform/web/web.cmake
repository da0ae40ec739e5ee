# The page (included by the top CMakeLists.txt in an Emscripten build): its
# files, and nothing else, in page/ of the build directory: traxel.js +
# traxel.wasm and the speaker's speaker.wasm beside our own index.html, the web app manifest with the
# game's icons, and the service worker that keeps them for offline visits.
# Everything comes from Debian's emscripten: no ports, nothing downloaded.

set(WEB_DIR ${CMAKE_SOURCE_DIR}/src/platform/web)
set(PAGE_DIR ${CMAKE_BINARY_DIR}/page)
# The PNG writer's stb header (the program's outputs and the icons).
find_path(STB_INCLUDE_DIR stb_image_write.h PATH_SUFFIXES stb
          PATHS /usr/include /usr/local/include NO_CMAKE_FIND_ROOT_PATH
          DOC "stb single-file headers (Debian: libstb-dev)")
if(NOT STB_INCLUDE_DIR)
  message(FATAL_ERROR "stb_image_write.h not found: apt-get install libstb-dev")
endif()
# Games are recorded, and replays played back, with the program's own
# replay code (the headless runner's script reader and outputs come along).
file(GLOB WEB_HEADLESS_SOURCES src/platform/headless/*.cpp)
add_executable(traxel src/app/main_web.cpp src/app/replay_main.cpp
               src/app/replay_record.cpp src/app/replay_support.cpp
               src/platform/png.cpp
               src/platform/present/screenshot.cpp
               ${WEB_HEADLESS_SOURCES})
target_link_libraries(traxel PRIVATE traxel_shell traxel_options)
target_include_directories(traxel SYSTEM PRIVATE ${STB_INCLUDE_DIR})
# Replays name the program version they were recorded with.
target_compile_definitions(traxel PRIVATE TRAXEL_VERSION="${PROJECT_VERSION}")
set_target_properties(traxel PROPERTIES SUFFIX ".js"
                      RUNTIME_OUTPUT_DIRECTORY ${PAGE_DIR})
# Code that never waits is left as it is by Asyncify, which otherwise
# takes every function that calls through a pointer for one that may: the
# C++ library's streams and locales (the machine's state is written to a
# string stream for the replays' checks), the replay's reader and digest,
# the table file's text form and entry rules, and the page's present (the
# frame's conversion and scaling are inlined into it, and ran a fifth
# slower instrumented: it reads the clock through a pointer). Nothing of
# these is on the stack when the game yields.
set(WEB_NEVER_WAITS
    std::__2::locale* std::__2::basic_ostream* std::__2::basic_ios*
    std::__2::basic_streambuf* std::__2::basic_stringbuf*
    std::__2::num_get* std::__2::num_put* std::__2::__num_get*
    std::__2::__num_put* std::__2::money_get* std::__2::money_put*
    std::__2::__money_get* std::__2::__money_put* std::__2::time_get*
    std::__2::time_put* std::__2::__time_get* std::__2::__time_put*
    std::__2::ctype* std::__2::codecvt* std::__2::messages*
    std::__2::moneypunct* std::__2::numpunct* std::__2::collate*
    WriteGameState* PcWriteState* PcMachineDigest* ParseReplay*
    ParseTopScoreFile* FormatTopScoreFile* FormatScoreField* ParseScoreToken*
    ParseWholeLowByte* EnterTopScore* AddedEntry* *WebBackend::Present*)
list(TRANSFORM WEB_NEVER_WAITS PREPEND "'")
list(TRANSFORM WEB_NEVER_WAITS APPEND "'")
string(REPLACE ";" "," WEB_NEVER_WAITS "${WEB_NEVER_WAITS}")
target_link_options(traxel PRIVATE
  # The game's waits and blocking reads yield to the browser.
  -sASYNCIFY -sASYNCIFY_IMPORTS=[traxel_sleep,traxel_shared_file] -sASYNCIFY_STACK_SIZE=65536
  "-sASYNCIFY_REMOVE=[${WEB_NEVER_WAITS}]" -sMALLOC=emmalloc
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sEXPORTED_FUNCTIONS=[_main] -sEXPORTED_RUNTIME_METHODS=[]
  -lidbfs.js
  --js-library ${WEB_DIR}/library.js --pre-js ${WEB_DIR}/pre.js)
set_property(TARGET traxel APPEND PROPERTY LINK_DEPENDS
             ${WEB_DIR}/library.js ${WEB_DIR}/pre.js)

# The speaker's synth again, as a module of its own (speaker.wasm) for the
# page's audio thread: no runtime, no exceptions, small.
add_executable(speaker_wasm src/platform/web/worklet/speaker_wasm.cpp
               src/platform/speaker.cpp)
target_include_directories(speaker_wasm PRIVATE src)
# (The game's -fexceptions, which would ask for a runtime, is taken off.)
foreach(property COMPILE_OPTIONS LINK_OPTIONS)
  get_target_property(options speaker_wasm ${property})
  list(REMOVE_ITEM options -fexceptions)
  set_target_properties(speaker_wasm PROPERTIES ${property} "${options}")
endforeach()
target_compile_options(speaker_wasm PRIVATE -fno-exceptions -fno-rtti -Oz -flto)
target_link_options(speaker_wasm PRIVATE -Oz -flto --no-entry -sSTANDALONE_WASM
                    -sMALLOC=emmalloc -sSUPPORT_ERRNO=0)
set_target_properties(speaker_wasm PROPERTIES OUTPUT_NAME speaker
                      SUFFIX ".wasm" RUNTIME_OUTPUT_DIRECTORY ${PAGE_DIR})

# The icons, drawn by the desktop icon's own tool, built here for node and
# run at build time (with node itself: the toolchain's emulator line passes
# an option today's node refuses).
find_program(NODE_PROGRAM NAMES node nodejs NO_CMAKE_FIND_ROOT_PATH)
if(NOT NODE_PROGRAM)
  message(FATAL_ERROR "node is needed to draw the icons: apt-get install "
                      "nodejs")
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
set(PAGE_FILES index.html traxel.js traxel.wasm speaker.wasm
               traxel.webmanifest icons/traxel-192.png icons/traxel-512.png)
add_custom_command(
  OUTPUT ${PAGE_DIR}/index.html ${PAGE_DIR}/traxel.webmanifest
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_DIR}/index.html
          ${WEB_DIR}/traxel.webmanifest ${PAGE_DIR}
  DEPENDS ${WEB_DIR}/index.html ${WEB_DIR}/traxel.webmanifest)
add_custom_command(
  OUTPUT ${PAGE_DIR}/sw.js
  COMMAND ${CMAKE_COMMAND} -DDIR=${PAGE_DIR} -DTEMPLATE=${WEB_DIR}/sw.js
          "-DFILES=${PAGE_FILES}" -P ${WEB_DIR}/make_sw.cmake
  DEPENDS traxel speaker_wasm ${PAGE_DIR}/index.html ${PAGE_DIR}/traxel.webmanifest
          ${PAGE_ICONS} ${WEB_DIR}/sw.js ${WEB_DIR}/make_sw.cmake
          $<TARGET_FILE:traxel> $<TARGET_FILE:speaker_wasm>
  VERBATIM)
add_custom_target(page ALL DEPENDS ${PAGE_DIR}/sw.js)
