# What a release ships, and how CPack packs it (the package presets; scripts/package):
# on Linux a Debian package and a .tar.gz of the same tree, on Windows a .zip.

# The manual page carries the project's version.
configure_file(doc/number-menu.1.in ${PROJECT_BINARY_DIR}/number-menu.1 @ONLY)
set(manual_page ${PROJECT_BINARY_DIR}/number-menu.1)

if(WIN32)
  install(TARGETS number-menu RUNTIME DESTINATION .)
  # A Windows user has no man: the manual page goes along as a plain-text README.
  find_program(MANDOC_PROGRAM mandoc)
  if(MANDOC_PROGRAM)
    add_custom_command(OUTPUT README.txt
      COMMAND ${CMAKE_COMMAND} -DMANDOC=${MANDOC_PROGRAM} -DPAGE=${manual_page}
        -DOUTPUT=${PROJECT_BINARY_DIR}/README.txt -P ${PROJECT_SOURCE_DIR}/cmake/text-readme.cmake
      DEPENDS ${manual_page} ${PROJECT_SOURCE_DIR}/cmake/text-readme.cmake
      COMMENT "Rendering the manual page as README.txt")
    add_custom_target(text-readme ALL DEPENDS README.txt)
    install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
  else()
    message(STATUS "mandoc not found: README.txt is left out of the Windows package")
  endif()
  set(CPACK_GENERATOR ZIP)
else()
  include(GNUInstallDirs)
  install(TARGETS number-menu RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # Compressed as Debian wants it: -n keeps the name and time out, so the bytes are the same.
  add_custom_command(OUTPUT number-menu.1.gz
    COMMAND gzip -9 -n -c ${manual_page} > number-menu.1.gz
    DEPENDS ${manual_page}
    COMMENT "Compressing the manual page")
  add_custom_target(manual-page ALL DEPENDS number-menu.1.gz)
  install(FILES ${PROJECT_BINARY_DIR}/number-menu.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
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
