# What a release ships, and how CPack packs it (the package presets; scripts/package):
# on Linux a Debian package and a .tar.gz of the same tree, on Windows a .zip.

# The manual page carries the project's version.
configure_file(doc/number-menu.1.in ${PROJECT_BINARY_DIR}/number-menu.1 @ONLY)
set(manual_page ${PROJECT_BINARY_DIR}/number-menu.1)

# The newest entry of the changelog, kept by hand, is the release being built.
file(STRINGS doc/debian/changelog changelog_top LIMIT_COUNT 1)
if(NOT changelog_top MATCHES "^number-menu \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "doc/debian/changelog does not start with an entry for ${PROJECT_VERSION}")
endif()

# The README a user gets is the platform's own text around the part every platform shares.
file(READ doc/readme-dialogue.txt DIALOGUE)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS doc/readme-dialogue.txt)

# A text for the person who installs the program: its template filled in, with the platform's
# line ends throughout. configure_file sets those of the template's own lines only, so the shared
# part comes with them already.
function(write_user_text template output newline_style)
  if(newline_style STREQUAL "CRLF")
    string(REPLACE "\n" "\r\n" DIALOGUE "${DIALOGUE}")
  endif()
  configure_file(${template} ${PROJECT_BINARY_DIR}/${output} @ONLY NEWLINE_STYLE ${newline_style})
endfunction()

option(NUMBER_MENU_STRIP "Strip the program as Debian's packages are: symbols, .comment, .note" OFF)
if(NUMBER_MENU_STRIP AND NOT WIN32)
  add_custom_command(TARGET number-menu POST_BUILD
    COMMAND ${CMAKE_STRIP} --remove-section=.comment --remove-section=.note --strip-unneeded
      $<TARGET_FILE:number-menu>
    VERBATIM)
endif()

if(WIN32)
  # Installed, the program goes in bin/ and its texts in share/doc/number-menu/, as for the
  # other platforms and as MSYS2 and other packagers want; the .zip keeps them all at its top,
  # beside each other, as its users know it.
  option(NUMBER_MENU_ZIP_LAYOUT "Install the program and its texts at the prefix's top" OFF)
  set(program_folder bin)
  set(text_folder share/doc/number-menu)
  if(NUMBER_MENU_ZIP_LAYOUT)
    set(program_folder .)
    set(text_folder .)
  endif()
  install(TARGETS number-menu RUNTIME DESTINATION ${program_folder})
  write_user_text(doc/README.windows.in README.txt CRLF)
  write_user_text(LICENSE LICENSE.txt CRLF)
  install(FILES ${PROJECT_BINARY_DIR}/README.txt ${PROJECT_BINARY_DIR}/LICENSE.txt
    DESTINATION ${text_folder})
  set(CPACK_GENERATOR ZIP)
else()
  include(GNUInstallDirs)
  install(TARGETS number-menu RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  write_user_text(doc/README.linux.in README UNIX)

  # Debian's machine-readable copyright file, with the licence's text taken from LICENSE.
  file(READ LICENSE license)
  if(NOT license MATCHES "^MIT License\n\nCopyright \\(c\\) ([^\n]*)\n\n(.*[^\n])\n*$")
    message(FATAL_ERROR "LICENSE is not the MIT licence with one copyright line")
  endif()
  set(copyright_holder "${CMAKE_MATCH_1}")
  string(REPLACE "\n\n" "\n.\n" license_text "${CMAKE_MATCH_2}")
  string(REPLACE "\n" "\n " license_text " ${license_text}")
  file(WRITE ${PROJECT_BINARY_DIR}/copyright
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: ${PROJECT_NAME}\n"
    "\n"
    "Files: *\n"
    "Copyright: ${copyright_holder}\n"
    "License: Expat\n"
    "${license_text}\n")

  # Compressed as Debian wants them: -n keeps the name and time out, so the bytes are the same.
  foreach(source IN ITEMS ${manual_page} ${PROJECT_SOURCE_DIR}/doc/debian/changelog)
    get_filename_component(file ${source} NAME)
    add_custom_command(OUTPUT ${file}.gz
      COMMAND gzip -9 -n -c ${source} > ${file}.gz
      DEPENDS ${source}
      COMMENT "Compressing ${file}")
  endforeach()
  add_custom_target(compressed-docs ALL DEPENDS number-menu.1.gz changelog.gz)
  install(FILES ${PROJECT_BINARY_DIR}/number-menu.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${PROJECT_BINARY_DIR}/README ${PROJECT_BINARY_DIR}/copyright
    ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})
  if(NUMBER_MENU_PORTABLE)
    # Unpacked anywhere, the folder shows its README first; its name says which machine it is
    # for, as `uname -m` does there.
    install(FILES ${PROJECT_BINARY_DIR}/README DESTINATION .)
    set(CPACK_PACKAGE_FILE_NAME
      "${PROJECT_NAME}-${PROJECT_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR}")
  endif()
  # A Debian package for another architecture is that architecture's, its Depends found by
  # dpkg-shlibdeps among that architecture's libraries (DEB_HOST_ARCH, multiarch).
  if(CMAKE_CROSSCOMPILING AND NUMBER_MENU_ARCHITECTURE)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE ${NUMBER_MENU_ARCHITECTURE})
  endif()
  set(CPACK_GENERATOR DEB TGZ)
endif()

set(CPACK_PACKAGE_NAME number-menu)
set(CPACK_PACKAGE_VENDOR "The number-menu developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "answer questions about an integer from a text menu")
set(CPACK_PACKAGE_DESCRIPTION [[
An interactive console program for simple integer arithmetic. In each pass
it asks for a whole number, shows a menu of eight choices and answers the
one picked: odd or even, positive or negative, the square root, the number
of digits, the digit at a position, a 12 by 12 addition or multiplication
table, or exit.]])
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The number-menu developers <developers@number-menu.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION math)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
include(CPack)
