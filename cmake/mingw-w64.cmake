# Cross-compiles for 64-bit Windows with Debian's mingw-w64 toolchain (g++-mingw-w64-x86-64-posix
# or -win32). Everything is linked statically, so the programs need no DLL beside them and run
# under wine as they are.
#
#   cmake -S . -B build-mingw -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DBUILD_TESTING=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TARNWICK_MINGW_PREFIX x86_64-w64-mingw32)
# Prefer the posix threads variant when both are installed; either links statically the same way.
find_program(TARNWICK_MINGW_CXX NAMES ${TARNWICK_MINGW_PREFIX}-g++-posix ${TARNWICK_MINGW_PREFIX}-g++
             REQUIRED)
find_program(TARNWICK_MINGW_CC NAMES ${TARNWICK_MINGW_PREFIX}-gcc-posix ${TARNWICK_MINGW_PREFIX}-gcc)
find_program(TARNWICK_MINGW_WINDRES NAMES ${TARNWICK_MINGW_PREFIX}-windres)
set(CMAKE_CXX_COMPILER ${TARNWICK_MINGW_CXX})
if(TARNWICK_MINGW_CC)
  set(CMAKE_C_COMPILER ${TARNWICK_MINGW_CC})
endif()
if(TARNWICK_MINGW_WINDRES)
  set(CMAKE_RC_COMPILER ${TARNWICK_MINGW_WINDRES})
endif()

# Headers and libraries come from the target's sysroot only; programs (cmake's own helpers) from
# the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${TARNWICK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No libgcc, libstdc++ or winpthread DLL at run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Lets tests and scripts run the cross-built programs where wine is installed.
find_program(TARNWICK_WINE NAMES wine wine64)
if(TARNWICK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TARNWICK_WINE})
endif()
