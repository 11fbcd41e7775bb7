# Cross-builds for 64-bit Windows with Debian's mingw-w64 compilers of the posix
# thread model (std::thread, std::jthread and std::stop_token need it).
#
#   cmake -S . -B build-win64 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DZELVO_WIN64_PREFIX=<dependencies>
#
# ZELVO_WIN64_PREFIX holds the Windows builds of the libraries (scripts/windows/build-deps.sh
# makes it); nothing of the build machine's own libraries is looked at.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZELVO_WIN64_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZELVO_WIN64_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELVO_WIN64_TRIPLE}-g++-posix)
set(CMAKE_ASM_COMPILER ${ZELVO_WIN64_TRIPLE}-gcc-posix)
set(CMAKE_RC_COMPILER ${ZELVO_WIN64_TRIPLE}-windres)

set(ZELVO_WIN64_PREFIX "" CACHE PATH "Prefix of the Windows builds of the dependencies")
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZELVO_WIN64_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/${ZELVO_WIN64_TRIPLE} ${ZELVO_WIN64_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config sees only the Windows libraries, with the flags static linking needs.
set(ENV{PKG_CONFIG_LIBDIR} "${ZELVO_WIN64_PREFIX}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_ARGN --static)

# The C and C++ runtimes and winpthreads go inside every binary, so that the plug-in
# needs only the DLLs every Windows has.
set(zelvo_static_runtime "-static -static-libgcc -static-libstdc++")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${zelvo_static_runtime}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${zelvo_static_runtime}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${zelvo_static_runtime}")

# Windows programs built here (tests, tools) run under Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR "${CMAKE_CURRENT_LIST_DIR}/../scripts/windows/wine-run.sh")
