# Installing like any desktop application (cmake --install, GNUInstallDirs)
# and the Debian package (cpack). The program finds its sign-in program from
# its own folder, so an installation can be moved as a whole.

install(TARGETS murmex RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS murmex-signin RUNTIME DESTINATION ${MURMEX_INSTALL_SIGNIN_DIR})

# The desktop file, the application's icon and its AppStream data, all named
# after the bundle identifier, which the program also gives the desktop.
set(MURMEX_DESKTOP_DIR ${CMAKE_BINARY_DIR}/desktop)
configure_file(${CMAKE_SOURCE_DIR}/resources/desktop/murmex.desktop.in
               ${MURMEX_DESKTOP_DIR}/${MURMEX_BUNDLE_ID}.desktop @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/resources/desktop/murmex.metainfo.xml.in
               ${MURMEX_DESKTOP_DIR}/${MURMEX_BUNDLE_ID}.metainfo.xml @ONLY)
install(FILES ${MURMEX_DESKTOP_DIR}/${MURMEX_BUNDLE_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${MURMEX_DESKTOP_DIR}/${MURMEX_BUNDLE_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 16 22 24 32 48 64 128 256)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/desktop/icons/${size}x${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME ${MURMEX_BUNDLE_ID}.png)
endforeach()
install(FILES ${CMAKE_SOURCE_DIR}/resources/images/appIcon.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps
        RENAME ${MURMEX_BUNDLE_ID}.svg)

# cpack -G DEB: a package whose dependencies dpkg-shlibdeps reads from the
# binaries, plus what they load without linking it.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME murmex)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Murmex developers")
set(CPACK_PACKAGE_CONTACT "The Murmex developers <murmex@murmex.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Client for a microblogging service and a social network")
set(CPACK_PACKAGE_DESCRIPTION "Murmex keeps several accounts of a microblogging service and of a social network and shows what they can see in tabs of timelines that refresh by themselves, with a composer, picture preview, photo albums, notifications, bookmarks and a tray item.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# What the binaries load without linking it: Qt's SVG plugins draw the
# icons; the program's keyring and notifications talk over a session bus.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6svg6, dbus-user-session | dbus-x11")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "gnome-keyring, fonts-noto-core, fonts-noto-color-emoji")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${MURMEX_HOME_PAGE_URL})
include(CPack)
