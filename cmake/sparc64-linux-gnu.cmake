# Debian's sparc64: 64-bit SPARC, big-endian, with strict alignment.
set(CMAKE_SYSTEM_PROCESSOR sparc64)
set(number_menu_triple sparc64-linux-gnu)
set(number_menu_qemu qemu-sparc64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
