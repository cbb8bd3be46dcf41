# Debian's hppa: PA-RISC, with a stack that grows upwards.
set(CMAKE_SYSTEM_PROCESSOR parisc)
set(number_menu_triple hppa-linux-gnu)
set(number_menu_qemu qemu-hppa)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
