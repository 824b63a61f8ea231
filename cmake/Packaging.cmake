# Installing and packaging: the three programs, the folders they read (drawn and
# synthesised at build time into ${TERVANA_RESOURCE_DIR}), desktop entries and
# icons, and a Debian package made by CPack.
#
#   cmake --build build && cmake --install build --prefix /usr/local
#   cd build && cpack            # tervana_<version>_<arch>.deb
#
# An installed program finds its "images", "sound" and "misc" folders in
# ../share/tervana from its own folder (platform/ResourceFolder.h), so the
# data folder below stays share/tervana whatever the prefix.

include(GNUInstallDirs)

set(TERVANA_INSTALL_SHARE share/tervana)
set(TERVANA_INSTALL_DOC ${CMAKE_INSTALL_DATAROOTDIR}/doc/tervana)
set(TERVANA_INSTALL_ICONS ${CMAKE_INSTALL_DATAROOTDIR}/icons/hicolor)

# The deliverables only: tervana-sim, render-display, the benchmarks and the
# asset generator are development tools and stay in the build tree.
install(TARGETS tervofcs TervoCfg TervoDbLg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(DIRECTORY ${TERVANA_RESOURCE_DIR}/images ${TERVANA_RESOURCE_DIR}/sound ${TERVANA_RESOURCE_DIR}/misc
        DESTINATION ${TERVANA_INSTALL_SHARE})
# The about box of tervofcs links to these; it looks for them beside the pictures.
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${TERVANA_INSTALL_SHARE})
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${TERVANA_INSTALL_DOC} RENAME copyright)
install(FILES ${PROJECT_SOURCE_DIR}/wificfg/README.md DESTINATION ${TERVANA_INSTALL_DOC} RENAME README.TervoCfg.md)

set(TERVANA_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
install(FILES ${TERVANA_PACKAGING_DIR}/tervofcs.desktop ${TERVANA_PACKAGING_DIR}/tervocfg.desktop
              ${TERVANA_PACKAGING_DIR}/tervodblg.desktop
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/applications)
# tervofcs's icon is the one assetgen draws for its window; the two tools have theirs as SVG.
install(FILES ${TERVANA_RESOURCE_DIR}/images/tervofcs.png DESTINATION ${TERVANA_INSTALL_ICONS}/256x256/apps)
install(FILES ${TERVANA_PACKAGING_DIR}/tervocfg.svg ${TERVANA_PACKAGING_DIR}/tervodblg.svg
        DESTINATION ${TERVANA_INSTALL_ICONS}/scalable/apps)

# Debian package. dpkg-shlibdeps (package dpkg-dev) works out the library
# dependencies (Qt 6, SDL2, libcurl) from the programs themselves.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tervana)
set(CPACK_PACKAGE_VENDOR "The Tervana FCS developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "The Tervana FCS developers <maintainers@users.noreply.c-seed-faa71724.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Field control system for robot competitions")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "tervofcs runs the matches of a robot competition field: it finds the robots'\n"
  "wireless modules, streams each robot its control message with the drivers'\n"
  "joysticks, runs the match clock with its sound cues, drives an audience timer\n"
  "display and writes match and debug logs. TervoCfg writes the modules' Wi-Fi\n"
  "settings onto USB flash drives; TervoDbLg edits the debug preferences of tervofcs.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The platform plug-in of Qt's widgets is not a linked library, so name it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# TervoCfg's production line (--watch) asks udisks2 for the sticks inserted.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "udisks2")
include(CPack)
