# Debian's mips64el: 64-bit MIPS, little-endian.
set(CMAKE_SYSTEM_PROCESSOR mips64el)
set(number_menu_triple mips64el-linux-gnuabi64)
set(number_menu_qemu qemu-mips64el)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
