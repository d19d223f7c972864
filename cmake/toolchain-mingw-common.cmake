# Shared part of the mingw-w64 toolchain files: cross builds for Windows with
# Debian's mingw-w64 compilers. The including file sets ORVANE_MINGW_TRIPLE.
#
# The -posix compilers: the default win32 thread model lacks std::mutex and
# std::condition_variable, which log4cplus needs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${ORVANE_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVANE_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVANE_MINGW_TRIPLE}-windres)

# The libraries cross-built by scripts/windows-deps.sh (log4cplus, libzip,
# pugixml, GoogleTest) live outside the source tree, one prefix per
# architecture.
if(DEFINED ENV{ORVANE_WINDOWS_DEPS})
    set(ORVANE_WINDOWS_DEPS $ENV{ORVANE_WINDOWS_DEPS})
elseif(DEFINED ENV{HOME})
    set(ORVANE_WINDOWS_DEPS $ENV{HOME}/.cache/orvane-windows)
else()
    set(ORVANE_WINDOWS_DEPS /tmp/.cache/orvane-windows)
endif()
set(ORVANE_WINDOWS_PREFIX ${ORVANE_WINDOWS_DEPS}/${CMAKE_SYSTEM_PROCESSOR})

set(CMAKE_FIND_ROOT_PATH /usr/${ORVANE_MINGW_TRIPLE} ${ORVANE_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config reads only the cross-built libraries' files.
set(ENV{PKG_CONFIG_LIBDIR} ${ORVANE_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The C and C++ run-times (libgcc, libstdc++, winpthread) are linked
# statically: the programs and DLLs need only system DLLs and each other.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
