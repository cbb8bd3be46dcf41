# Read by CPack for each package it makes: what one package has and the others have not.
if(CPACK_GENERATOR STREQUAL "DEB")
  set(CPACK_INSTALL_SCRIPTS ${CMAKE_CURRENT_LIST_DIR}/install-lintian-override.cmake)
endif()
