# The Debian package (CPack's DEB generator), made by `./run deb`: what
# `cmake --install` puts under /usr (the programs in /usr/games, as Debian
# has its games), with the copyright file in Debian's machine-readable format
# and a Debian changelog instead of the licence file, the manual pages
# compressed, and dependencies worked out from the binaries by dpkg-shlibdeps.
set(VT_MAINTAINER "Vantorelisas developers <developers@vantorelisas.org>")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vantorelisas)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${VT_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${VT_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "self-running animated graphics show in sixteen colours")
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
    "A show for a 640 x 480, 16-colour palette display, with its texts in"
    "Lithuanian: a title scene of rocking figures with a swinging banner, a star"
    "tunnel with a sweeping saucer, a night flight over a scrolling forest and a"
    "final night landscape, each moved on by a key."
    ""
    "vantorelisas plays it in a window (X11 or Wayland) or full screen, and on"
    "its own for a kiosk or a screensaver; vantorelisas-headless plays the same"
    "show without a display and writes its pictures as PNG files, GIF animations"
    "and lossless H.264 or VP9 videos.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The window's title bar on compositors that leave it to the window.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS libdecor-0-plugin-1-cairo)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_STRIP_FILES ON)
set(CPACK_PRE_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/debian_strip.cmake)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
    WORLD_READ WORLD_EXECUTE)
set(CPACK_OUTPUT_FILE_PREFIX ${CMAKE_BINARY_DIR})

# Compressed as Debian does: gzip -9n, no name, no time stamp.
find_program(VT_GZIP gzip REQUIRED)
configure_file(data/debian/changelog ${CMAKE_BINARY_DIR}/debian/changelog @ONLY)
set(VT_GZIPPED)
foreach(file debian/changelog man/vantorelisas.6 man/vantorelisas-headless.6)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${file}.gz
                     COMMAND sh -c "${VT_GZIP} -9nc ${CMAKE_BINARY_DIR}/${file} > ${CMAKE_BINARY_DIR}/${file}.gz"
                     DEPENDS ${CMAKE_BINARY_DIR}/${file} VERBATIM)
  list(APPEND VT_GZIPPED ${CMAKE_BINARY_DIR}/${file}.gz)
endforeach()
add_custom_target(debian_files ALL DEPENDS ${VT_GZIPPED})
# /usr/share/doc/vantorelisas: copyright and changelog.gz (a native package's).
install(FILES data/debian/copyright ${CMAKE_BINARY_DIR}/debian/changelog.gz docs/font-origin.md
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/vantorelisas)
install(FILES ${CMAKE_BINARY_DIR}/man/vantorelisas.6.gz ${CMAKE_BINARY_DIR}/man/vantorelisas-headless.6.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)
include(CPack)
