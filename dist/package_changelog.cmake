# Run by cpack once the package's files are staged: refuses a package
# without a maintainer, and writes the changelog signed by the maintainer
# (Debian reads a native package's changelog from doc/<name>/changelog.gz).
if(NOT CPACK_PACKAGE_CONTACT MATCHES "^[^<>]*[^<> ] <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR
    "The package needs a maintainer, as \"Full Name <address>\", not \"${CPACK_PACKAGE_CONTACT}\": "
    "configure with -DDEB_MAINTAINER=\"Full Name <address>\" (or with DEBFULLNAME and DEBEMAIL set)")
endif()
file(READ ${CPACK_PRODUCT_CHANGELOG} changelog)
string(REPLACE "@MAINTAINER@" "${CPACK_PACKAGE_CONTACT}" changelog "${changelog}")
# The staged files of a package of all components in one (see
# CPACK_COMPONENTS_GROUPING) are in this folder.
set(docdir ${CPACK_TEMPORARY_DIRECTORY}/ALL_COMPONENTS_IN_ONE${CPACK_PACKAGING_INSTALL_PREFIX}/${CPACK_PRODUCT_DOCDIR})
file(WRITE ${docdir}/changelog "${changelog}")
execute_process(COMMAND ${CPACK_PRODUCT_GZIP} -9nf ${docdir}/changelog COMMAND_ERROR_IS_FATAL ANY)
