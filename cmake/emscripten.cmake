# The WebAssembly build (make web): Debian's emscripten through its emcmake. Included by the top
# CMakeLists.txt when the compiler is emscripten's; cmake/web_page.cmake adds the page after the
# other targets.
#
# Its libc++ lacks std::bit_cast: src/platform/web/std_shims.h gives it, ahead of every source.
# The main loop unwinds with exceptions on F10. The tools for node (the replay tool, the
# benchmark) have threads, the page has none: -pthread goes on the tools' core alone
# (HELIX16_NODE_OPTIONS, web_page.cmake).
# WebAssembly's 128-bit vectors (node and the browsers of today have them) for the vector pass
# and whatever else the compiler vectorises: their arithmetic is IEEE's, lane by lane, so the
# results stay exact; the one-thread benchmark runs a fifth faster with them.
add_compile_options(-include ${CMAKE_SOURCE_DIR}/src/platform/web/std_shims.h -fexceptions
  -msimd128)
add_link_options(-fexceptions)
# The frame engine's workers and the replay tool's system thread are pthreads in node's workers,
# started ahead (a blocked main thread cannot start one); files are the machine's own
# (NODERAWFS), so the tools read and write where they are run; node_pre.js keeps the loader
# from node's fetch, so that `node build-web/helix16-bench.js` runs as it stands.
set(HELIX16_NODE_OPTIONS -pthread)
set(HELIX16_NODE_LINK_OPTIONS -pthread -sPTHREAD_POOL_SIZE=64 -sNODERAWFS=1 -sEXIT_RUNTIME=1
  -sINITIAL_MEMORY=268435456 -sENVIRONMENT=node,worker
  --pre-js ${CMAKE_SOURCE_DIR}/src/platform/web/node_pre.js)
set(CMAKE_EXECUTABLE_SUFFIX .js)
# No screens of a desktop there, no libraries to find for them.
set(HELIX16_WITH_WINDOW OFF CACHE BOOL "" FORCE)
set(HELIX16_WITH_TERMINAL OFF CACHE BOOL "" FORCE)
set(HELIX16_BUILD_TESTS OFF CACHE BOOL "" FORCE)
