# Debian's arm64: 64-bit ARM.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(number_menu_triple aarch64-linux-gnu)
set(number_menu_qemu qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
