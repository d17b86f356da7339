# `make package`: a Debian package of what `cmake --install` installs, under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tessarine)
set(CPACK_PACKAGE_VENDOR Velmo)
set(CPACK_PACKAGE_CONTACT Velmo)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "gathers a marketplace's flash-sale offers into one table")
# Debian wants the lines of the long description within 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "Tessarine reads a marketplace's flash-sale pages and shows every current offer
in one table. It refreshes stock counts, exports the table as text or HTML,
shows an offer's picture and QR code, and reminds the user five minutes before
an offer starts.

The command tessarine-collect runs the same collection without a window, for
scripts and schedules, and writes the table as text, HTML, CSV or JSON Lines.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The first Debian revision of the release; its changelog is changelog.Debian.gz.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SECTION web)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE ${TESSARINE_INFO_URL})
# The shared libraries come from dpkg-shlibdeps; what is loaded at run time as a plugin is named
# here: the MP3 decoder and audio output of GStreamer, and the font the fixed layout is drawn in.
# Qt's own texts in the window (the file dialog, the message boxes' buttons) are Chinese only with
# Qt's translations, which the program does without: recommended, as for other Qt programs.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "gstreamer1.0-plugins-base, gstreamer1.0-plugins-good, fonts-noto-cjk, fonts-wqy-microhei")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xdg-utils, qt6-image-formats-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "qt6-wayland")
include(CPack)
