# Debian's m68k: Motorola 68000, with 2-byte alignment.
set(CMAKE_SYSTEM_PROCESSOR m68k)
set(number_menu_triple m68k-linux-gnu)
set(number_menu_qemu qemu-m68k)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
