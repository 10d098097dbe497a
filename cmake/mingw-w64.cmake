# Cross builds for 64-bit Windows with Debian's MinGW-w64 compilers (the POSIX-threads variant, which
# std::thread and std::mutex need). Programs are linked statically, so that they need no DLL of the
# compiler's; built programs, and GoogleTest's discovery of their tests, run under Wine.
#
#   cmake -S . -B build-windows -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake -DQUILLFORGE_BUILD_GUI=OFF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(QUILLFORGE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${QUILLFORGE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${QUILLFORGE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${QUILLFORGE_MINGW}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${QUILLFORGE_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)

# Wine in a prefix of the build folder's own. It needs no display for console programs. Each run keeps
# Wine's messages in a log file of its own (wine-logs/ in the build folder), shown when the run fails.
find_program(QUILLFORGE_WINE NAMES wine wine64)
if(QUILLFORGE_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR bash ${CMAKE_CURRENT_LIST_DIR}/../tests/scripts/wine_run.sh
        ${CMAKE_BINARY_DIR}/wine-prefix)
endif()
