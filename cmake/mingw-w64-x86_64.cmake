# Cross build for Windows x86-64 with Debian's MinGW-w64 toolchain.
# The posix thread model gives std::thread and std::mutex; the C and C++
# runtimes are linked statically so the program needs no DLL beside it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VARNIX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VARNIX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VARNIX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${VARNIX_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${VARNIX_MINGW_TRIPLE}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${VARNIX_MINGW_TRIPLE}-ranlib CACHE FILEPATH "")

# Libraries built for Windows (scripts/build-windows) live in a prefix of the
# build folder; MinGW's own (zlib among them) under the toolchain's root.
set(VARNIX_WINDOWS_PREFIX "" CACHE PATH "Prefix holding the Windows builds of the libraries")
set(CMAKE_FIND_ROOT_PATH /usr/${VARNIX_MINGW_TRIPLE} ${VARNIX_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_FIND_LIBRARY_SUFFIXES .a)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests and the tools run at build time go through Wine (Debian 12's wine64
# package puts its loader here; /usr/bin/wine comes from the `wine` package).
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
