# Debian's powerpc: 32-bit POWER, big-endian; qemu-user calls it ppc.
set(CMAKE_SYSTEM_PROCESSOR ppc)
set(number_menu_triple powerpc-linux-gnu)
set(number_menu_qemu qemu-ppc)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
