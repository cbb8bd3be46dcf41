# Debian's armel: 32-bit ARM with software floating point, and a 32-bit time_t.
set(CMAKE_SYSTEM_PROCESSOR armv5te)
set(number_menu_triple arm-linux-gnueabi)
set(number_menu_qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
