# The WebAssembly build (make web): Debian's emscripten through its emcmake, for node. Included
# by the top CMakeLists.txt when the compiler is emscripten's.
#
# Its libc++ lacks std::bit_cast: src/platform/web/std_shims.h gives it, ahead of every source.
# The frame engine's workers and the replay tool's system thread are pthreads in node's workers,
# started ahead (a blocked main thread cannot start one); files are the machine's own (NODERAWFS),
# so the tools read and write where they are run; the main loop unwinds with exceptions on F10.
add_compile_options(-include ${CMAKE_SOURCE_DIR}/src/platform/web/std_shims.h -pthread
  -fexceptions)
add_link_options(-pthread -fexceptions -sPTHREAD_POOL_SIZE=32 -sNODERAWFS=1 -sEXIT_RUNTIME=1
  -sINITIAL_MEMORY=268435456 -sENVIRONMENT=node,worker)
set(CMAKE_EXECUTABLE_SUFFIX .js)
# No screens of a desktop there, no libraries to find for them.
set(HELIX16_WITH_WINDOW OFF CACHE BOOL "" FORCE)
set(HELIX16_WITH_TERMINAL OFF CACHE BOOL "" FORCE)
set(HELIX16_BUILD_TESTS OFF CACHE BOOL "" FORCE)
