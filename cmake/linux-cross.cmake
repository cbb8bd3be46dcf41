# Another Linux architecture, with Debian's cross compiler (g++-<triple>) and qemu-user to run
# what it builds: ctest runs the whole suite under the emulator, as it runs the Windows suite under
# wine. Each architecture's toolchain file sets `number_menu_triple` and `number_menu_qemu`, then
# includes this one.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${number_menu_triple}-gcc)
set(CMAKE_CXX_COMPILER ${number_menu_triple}-g++)
set(CMAKE_FIND_ROOT_PATH /usr/${number_menu_triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# No binfmt_misc is assumed: the emulator is named, with the architecture's own C library.
find_program(NUMBER_MENU_QEMU NAMES ${number_menu_qemu})
if(NUMBER_MENU_QEMU)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${NUMBER_MENU_QEMU} -L /usr/${number_menu_triple})
endif()
