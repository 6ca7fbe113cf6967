# The web page (make web): build-web/index.html and the program as helix16.js and helix16.wasm,
# with no threads (a page served without cross-origin isolation gets none), Asyncify for the
# system's waits on the browser's one thread, and the page's screen (HELIX16_WEB_PAGE,
# src/platform/screens/web_screen.cpp). The node tools' core gets its threads here too.
target_compile_options(helix16core PUBLIC ${HELIX16_NODE_OPTIONS})
target_link_options(helix16core PUBLIC ${HELIX16_NODE_LINK_OPTIONS})

add_library(helix16page STATIC ${HELIX16_SOURCES})
target_include_directories(helix16page PUBLIC ${CMAKE_SOURCE_DIR}/src ${CMAKE_BINARY_DIR}/generated)
target_compile_definitions(helix16page PUBLIC HELIX16_WEB_PAGE=1)
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/animation/frame/lanes.cpp PROPERTIES
  COMPILE_OPTIONS -fno-trapping-math)
add_executable(helix16-page src/web_main.cpp)
target_link_libraries(helix16-page PRIVATE helix16page)
set_target_properties(helix16-page PROPERTIES OUTPUT_NAME helix16)
# Asyncify left to itself instruments every function that may reach a turn through an indirect
# call, the exceptions' invoke_* calls included: nearly all of them, the frame code too, which then
# runs slower. Only the functions on the way from main to the turns are instrumented
# (web_page_turns.txt), named as they stand once the optimiser has inlined what it inlines before
# Asyncify: RunWebPage and RunSystem in main, the prompt's line editor in RunProgram, Turn and
# WebSleep in their callers. A name that is no longer there gets a warning at the link; a function
# on the way that the list leaves out breaks the unwinding (web_page.sh takes the prompt's wait,
# the main loop's turns and the pace's sleeps). A fatal failure's wait for a key, which may come
# from anywhere, does not turn where it is (KeyWait).
target_link_options(helix16-page PRIVATE -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
  -sASYNCIFY_ONLY=@${CMAKE_SOURCE_DIR}/cmake/web_page_turns.txt
  -sENVIRONMENT=web -sINITIAL_MEMORY=67108864 -sEXIT_RUNTIME=1)
set_property(TARGET helix16-page APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_SOURCE_DIR}/cmake/web_page_turns.txt)
configure_file(${CMAKE_SOURCE_DIR}/web/index.html ${CMAKE_BINARY_DIR}/index.html COPYONLY)
# The desktop program has no screen there: left out, and its name left to the page's.
set_target_properties(helix16 PROPERTIES EXCLUDE_FROM_ALL ON OUTPUT_NAME helix16-desktop)
