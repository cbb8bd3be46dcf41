# Debian's i386: 32-bit x86, with a 32-bit time_t.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(number_menu_triple i686-linux-gnu)
set(number_menu_qemu qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
