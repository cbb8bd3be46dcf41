# 32-bit Windows console programs, the program's home: run under wine's 32-bit loader.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(number_menu_triple i686-w64-mingw32)
set(number_menu_wine wine)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
