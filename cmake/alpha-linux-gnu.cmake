# Debian's alpha: DEC Alpha, with other error numbers.
set(CMAKE_SYSTEM_PROCESSOR alpha)
set(number_menu_triple alpha-linux-gnu)
set(number_menu_qemu qemu-alpha)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
