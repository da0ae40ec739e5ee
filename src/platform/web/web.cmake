# The page (included by the top CMakeLists.txt in an Emscripten build):
# traxel.js + traxel.wasm beside our own index.html in the build directory.
# Everything comes from Debian's emscripten: no ports, nothing downloaded.

set(WEB_DIR ${CMAKE_SOURCE_DIR}/src/platform/web)
add_executable(traxel src/app/main_web.cpp)
target_link_libraries(traxel PRIVATE traxel_shell)
set_target_properties(traxel PROPERTIES SUFFIX ".js")
target_link_options(traxel PRIVATE
  # The game's waits and blocking reads yield to the browser.
  -sASYNCIFY -sASYNCIFY_IMPORTS=[traxel_sleep] -sASYNCIFY_STACK_SIZE=65536
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=33554432
  -sEXPORTED_FUNCTIONS=[_main] -sEXPORTED_RUNTIME_METHODS=[]
  -lidbfs.js
  --js-library ${WEB_DIR}/library.js --pre-js ${WEB_DIR}/pre.js)
set_property(TARGET traxel APPEND PROPERTY LINK_DEPENDS
             ${WEB_DIR}/library.js ${WEB_DIR}/pre.js)

# The page itself, copied beside the program.
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/index.html
  COMMAND ${CMAKE_COMMAND} -E copy ${WEB_DIR}/index.html
          ${CMAKE_BINARY_DIR}/index.html
  DEPENDS ${WEB_DIR}/index.html)
add_custom_target(page ALL DEPENDS ${CMAKE_BINARY_DIR}/index.html)
