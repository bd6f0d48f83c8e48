# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package (`make package`): binaries stripped, library dependencies found by
# dpkg-shlibdeps, installed under /usr.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME harvane-logprocess)
set(CPACK_PACKAGE_VENDOR "The Harvane developers")
set(CPACK_PACKAGE_CONTACT "${HARVANE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "assemble Cabrillo contest logs for adjudication")
# Lines of at most 80 characters, as Debian's package tools show them.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "For the adjudicators of an amateur-radio contest that runs in three time\n"
       "periods: gathers the entrants' Cabrillo logs from a source folder and writes a\n"
       "header summary (one line per entrant), a soapbox file, QSO files per period\n"
       "and an errors file that names every contact that could not be placed.\n"
       "\n"
       "It has a window (logprocess) and a batch command (logprocess-batch) that does\n"
       "the same run with the settings the window saved.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${HARVANE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION hamradio)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${HARVANE_HOMEPAGE}")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt's platform plugins (xcb, wayland, offscreen) are not among the libraries the window links.
if(HARVANE_GUI)
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
