# 64-bit Windows console programs: run under wine64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(number_menu_triple x86_64-w64-mingw32)
set(number_menu_wine wine64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw.cmake)
