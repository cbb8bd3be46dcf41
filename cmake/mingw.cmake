# Windows console programs, cross-compiled with MinGW-w64 and run under wine. Each width's
# toolchain file sets `number_menu_triple` and `number_menu_wine`, then includes this one.
set(CMAKE_SYSTEM_NAME Windows)

# The POSIX thread model: GoogleTest needs std::mutex, which the win32 model lacks.
set(CMAKE_C_COMPILER ${number_menu_triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${number_menu_triple}-g++-posix)
set(CMAKE_RC_COMPILER ${number_menu_triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${number_menu_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Standalone executables: no runtime DLLs to ship beside them. Without a link time stamp in the
# PE header, the same sources give the same bytes.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++ -Wl,--no-insert-timestamp")

# The tests run under wine; a build for packaging needs none.
find_program(NUMBER_MENU_WINE NAMES ${number_menu_wine} PATHS /usr/lib/wine)
if(NUMBER_MENU_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NUMBER_MENU_WINE})
endif()
