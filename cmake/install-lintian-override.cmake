# Run by CPack while it stages the Debian package (DESTDIR is the staging folder): the lintian
# override, under its package's name.
file(INSTALL ${CPACK_NUMBER_MENU_LINTIAN_OVERRIDE}
  DESTINATION ${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_NUMBER_MENU_LINTIAN_DIR}
  RENAME ${CPACK_PACKAGE_NAME})
