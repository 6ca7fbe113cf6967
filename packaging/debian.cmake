# The Debian package, built by CPack's DEB generator (make package): helix16 where games go with
# its manual in section 6, the replay tool and the benchmark in /usr/bin with theirs in section 1,
# the desktop entry and the icons, and in /usr/share/doc/helix16 the machine-readable copyright
# file and the changelog. Included by the top CMakeLists.txt when HELIX16_PACKAGE is on, after
# every target; the dependencies come from the executables themselves (dpkg-shlibdeps).

set(HELIX16_PACKAGE_MAINTAINER "helix16 developers <helix16@example.org>" CACHE STRING
  "The package's Maintainer field")
find_program(HELIX16_GZIP gzip REQUIRED)
set(package_dir ${CMAKE_BINARY_DIR}/package)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/${PROJECT_NAME})

# The changelog's newest entry is this version's, or the package would say otherwise.
file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/changelog newest LIMIT_COUNT 1)
string(FIND "${newest}" "${PROJECT_NAME} (${PROJECT_VERSION}) " at)
if(NOT at EQUAL 0)
  message(FATAL_ERROR "packaging/changelog begins with '${newest}': add an entry for "
    "${PROJECT_VERSION} on top")
endif()

# The copyright file: its notice and licence text taken from LICENSE, the text indented as the
# format wants it (one blank, an empty line as " .").
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" notice "${licence}")
set(HELIX16_COPYRIGHT ${CMAKE_MATCH_1})
string(FIND "${licence}" "Permission is hereby granted" start)
string(SUBSTRING "${licence}" ${start} -1 licence)
string(STRIP "${licence}" licence)
string(REPLACE "\n" "\n " licence " ${licence}")
string(REPLACE "\n \n" "\n .\n" HELIX16_LICENCE_TEXT "${licence}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/copyright.in ${package_dir}/copyright @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/changelog ${package_dir}/changelog COPYONLY)

# Manual pages and the changelog compressed as policy asks: gzip -9 -n, no name and no time in
# them, so the same sources give the same bytes.
set(compressed)
foreach(file man/helix16.6 man/helix16-replay.1 man/helix16-bench.1 package/changelog)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${file}.gz
    COMMAND ${HELIX16_GZIP} -9nkf ${CMAKE_BINARY_DIR}/${file}
    DEPENDS ${CMAKE_BINARY_DIR}/${file} VERBATIM)
  list(APPEND compressed ${CMAKE_BINARY_DIR}/${file}.gz)
endforeach()
add_custom_target(helix16-package-files ALL DEPENDS ${compressed})

install(FILES ${CMAKE_BINARY_DIR}/man/helix16.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
install(FILES ${CMAKE_BINARY_DIR}/man/helix16-replay.1.gz ${CMAKE_BINARY_DIR}/man/helix16-bench.1.gz
  DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${package_dir}/copyright ${package_dir}/changelog.gz DESTINATION ${doc_dir})
install(FILES ${CMAKE_CURRENT_LIST_DIR}/lintian-overrides
  DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME ${PROJECT_NAME})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${PROJECT_NAME})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "four helices of points turning in perspective, in 16 colours")
set(CPACK_PACKAGE_DESCRIPTION "\
Four colour groups of points circle a vertical axis on a 640 x 480 screen of
16 colours, each point swinging in radius and height at a speed of its own,
drawn as a small circle that grows and brightens as it comes near. Once a
second it can show how many frames and circles it draws, so it doubles as a
measure of the machine it runs on.

It runs in a desktop window, or in a terminal where no display server runs.
The package also holds helix16-replay, which runs the program headless from a
script and writes its screens as pictures, and the benchmark helix16-bench.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${HELIX16_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A cross build's package (make package ARCH=arm64) is for the architecture it was built for, as
# dpkg names the compiler's triplet; dpkg-shlibdeps takes its dependencies from the installed
# :arm64 libraries that the executables link, as it does for a native build.
if(CMAKE_CROSSCOMPILING)
  execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
    OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE
    ERROR_QUIET COMMAND_ERROR_IS_FATAL ANY)
endif()
set(CPACK_STRIP_FILES ON)
# Modes as policy wants them whatever the umask of whoever builds.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
  GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
