# Cross-build for 64-bit Windows with Debian's mingw-w64 compiler (package
# g++-mingw-w64-x86-64-posix: the posix thread model, which std::thread and friends need).
# Everything is linked statically, so the programs need no DLL but Windows' own.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(PELLOWRIN_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${PELLOWRIN_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${PELLOWRIN_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${PELLOWRIN_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${PELLOWRIN_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs (and their discovery) run through wine. WINEPREFIX and WINEDEBUG come from the
# environment of the caller (tools/build-windows.sh makes the prefix inside the build folder).
find_program(PELLOWRIN_WINE NAMES wine64 wine)
if(PELLOWRIN_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${PELLOWRIN_WINE})
endif()
