# Another Linux architecture, with Debian's cross compiler (g++-<triple>) and qemu-user to run
# what it builds: ctest runs the whole suite under the emulator, as it runs the Windows suite under
# wine. The one toolchain file for every architecture of cmake/architectures: the cache variable
# NUMBER_MENU_ARCHITECTURE names one, and its line gives the triple, the processor and the
# emulator.
set(NUMBER_MENU_ARCHITECTURE "" CACHE STRING "The architecture, by its name in cmake/architectures")
# Configure checks compile their own projects: they get the name too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES NUMBER_MENU_ARCHITECTURE)

file(STRINGS ${CMAKE_CURRENT_LIST_DIR}/architectures architectures REGEX "^[a-z0-9]")
set(architecture_line "")
foreach(line IN LISTS architectures)
  if(line MATCHES "^${NUMBER_MENU_ARCHITECTURE} +([^ ]+) +([^ ]+) +([^ ]+) ")
    set(architecture_line "${line}")
    set(number_menu_triple ${CMAKE_MATCH_1})
    set(CMAKE_SYSTEM_PROCESSOR ${CMAKE_MATCH_2})
    set(number_menu_qemu ${CMAKE_MATCH_3})
  endif()
endforeach()
if(NUMBER_MENU_ARCHITECTURE STREQUAL "" OR architecture_line STREQUAL "")
  message(FATAL_ERROR "NUMBER_MENU_ARCHITECTURE='${NUMBER_MENU_ARCHITECTURE}' is no name in "
    "cmake/architectures: say -DNUMBER_MENU_ARCHITECTURE=NAME")
endif()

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
