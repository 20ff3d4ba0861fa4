# Installation layout and the Debian package (cpack -G DEB in the build
# folder): the programs, manual pages, the example settings as a conffile,
# the systemd service and timer, the desktop entry, MIME type and icon, and
# the log and backup folders.

include(GNUInstallDirs)

foreach(program renoval vxsql vx-publish)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  endif()
endforeach()

set(pkg ${PROJECT_SOURCE_DIR}/packaging)
set(pkg_build ${PROJECT_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${pkg_build}/man)

# Manual pages and the changelog go in gzipped, without time stamps, so the
# package is the same on every build.
foreach(page renoval vxsql vx-publish)
  execute_process(COMMAND gzip -9nc ${pkg}/man/${page}.1
                  OUTPUT_FILE ${pkg_build}/man/${page}.1.gz)
  install(FILES ${pkg_build}/man/${page}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()
string(TIMESTAMP changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${pkg_build}/changelog.Debian
     "renoval (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
     "  * Package of this build.\n\n"
     " -- Renoval developers <dev@veltarin.example>  ${changelog_date}\n")
execute_process(COMMAND gzip -9nc ${pkg_build}/changelog.Debian
                OUTPUT_FILE ${pkg_build}/changelog.Debian.gz)
install(FILES ${pkg}/copyright ${pkg_build}/changelog.Debian.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/renoval)

install(FILES ${pkg}/renoval.conf DESTINATION /etc/veltarin
        PERMISSIONS OWNER_READ OWNER_WRITE)
install(FILES ${pkg}/systemd/renoval.service ${pkg}/systemd/renoval.timer
              ${pkg}/systemd/renoval-download.service ${pkg}/systemd/renoval-download.timer
        DESTINATION /lib/systemd/system)
install(FILES ${pkg}/veltarin-renoval.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${pkg}/veltarin-renoval.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages)
install(FILES ${pkg}/veltarin-renoval.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(DIRECTORY DESTINATION /var/log/renoval
        DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE)
# /var/backups/renoval is made by the maintainer script: the database server
# (user firebird) writes the backups there.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME renoval)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CONTACT "Renoval developers <dev@veltarin.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "automatic updater for Veltarin's Firebird-based applications")
string(CONCAT CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Renoval brings a customer's installation up to date without questions: it\n"
    "reads the installed modules from the installation's main Firebird database,\n"
    "fetches the update list, installs each update's executables from its\n"
    "password-protected 7z package and upgrades every database of the module\n"
    "through its schema engine, with a backup first. vxsql offers the schema\n"
    "engine on the command line; vx-publish makes update lists and packages.")
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION admin)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://www.veltarin.example/renoval")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libfbclient2, 7zip | p7zip-full")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${pkg}/debian/conffiles ${pkg}/debian/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
