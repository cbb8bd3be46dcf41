# Debian's armhf: 32-bit ARM, with a 32-bit time_t.
set(CMAKE_SYSTEM_PROCESSOR armv7)
set(number_menu_triple arm-linux-gnueabihf)
set(number_menu_qemu qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
