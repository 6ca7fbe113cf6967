# Cross-building for arm64 on a Debian machine of another architecture (make arm64): Debian's
# cross compiler, and the arm64 libraries of the multiarch packages (libsdl2-dev:arm64 and the
# like, tools/install-deps.sh arm64), which live beside the machine's own under
# /usr/lib/aarch64-linux-gnu and share its headers in /usr/include.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries, headers and CMake packages only from the arm64 side: the cross compiler's own root
# and the multiarch folders below / (searched as <root>/usr/lib/aarch64-linux-gnu); programs
# from the machine itself.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the arm64 .pc files alone, never the machine's own.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")

# The programs built run here through qemu-user. They take the loader and the C library of the
# :arm64 packages, under / as for their other libraries: the cross compiler's root has a C
# library of another build, and a loader from there with the :arm64 libc hangs at start.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
