# Debian's mips: 32-bit MIPS, big-endian, with other signal numbers.
set(CMAKE_SYSTEM_PROCESSOR mips)
set(number_menu_triple mips-linux-gnu)
set(number_menu_qemu qemu-mips)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
