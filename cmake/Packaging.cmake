# The Debian package: `cpack -G DEB` in a build tree packs what `cmake --install` installs
# (scripts/package.sh does it from a clean build folder). Installed under /usr, so that the
# desktop entries, the MIME type and the icons are where the desktop looks and where
# Debian's triggers of shared-mime-info, desktop-file-utils and the icon cache see them.

set(TAMA_PACKAGE_MAINTAINER "TAMA dictionary tools maintainers <maintainers@tama.invalid>"
    CACHE STRING "The Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME ${TAMA_PACKAGE_NAME})
set(CPACK_PACKAGE_VENDOR "TAMA dictionary tools")
set(CPACK_PACKAGE_CONTACT "${TAMA_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "make and edit the dictionary of the TAMA Japanese input method")
set(CPACK_PACKAGE_DESCRIPTION
    "The TAMA input method reads one binary dictionary, TAMA.DIC, that maps
readings to the words it offers for them. This package makes and maintains
that file: tamaconv, a window that merges EUC-JP text dictionaries (*.u)
into TAMA.DIC; tamadic, the same conversion on the command line, also from
SKK, tab-separated (Microsoft IME), CSV and Canna (and Anthy's)
dictionaries, with dump (also as tab-separated and SKK exports), check,
diff, lookup, and add and remove in place; tamaedit, a window that opens a
dictionary, adds, corrects and deletes entries, imports text dictionaries of
those formats and exports them as text, tab-separated and SKK dictionaries.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_RELEASE ${TAMA_DEBIAN_RELEASE})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps (dpkg-dev) names the Qt, C++ and C libraries the programs link. Qt loads its
# platform plugin, its own translations and the plug-in that draws the SVG window icons, and
# the windows need a font with Japanese glyphs: none is linked, so they are named here.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "qt6-qpa-plugins, qt6-translations-l10n, libqt6svg6, fonts-ipafont-gothic | fonts-noto-cjk")
# The editor's boxes take typed kana, which comes through the desktop's input method; these are
# the Qt 6 frontends of the two that Japanese desktops use.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "fcitx5-frontend-qt6 | ibus")
# What makes the desktop see the MIME type, the entries and the icons; a desktop has them.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

include(CPack)
