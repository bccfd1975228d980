# The Debian package, packed by CPack from what linux_install.cmake installs:
# `cpack -G DEB` in a build tree (tools/package-linux.sh makes a Release one).
# dpkg-shlibdeps computes Depends from the binaries' libraries; the binaries
# are stripped as they are staged.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarnwick)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "${TARNWICK_VENDOR}")
set(CPACK_PACKAGE_CONTACT "${TARNWICK_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/package)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TARNWICK_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Qt loads its window-system platform as a plug-in, which dpkg-shlibdeps
# cannot see: xcb for X11 (qt6-qpa-plugins) and wayland for a Wayland session
# (qt6-wayland), either of which the program may start Qt on. The dialog's
# text is Japanese.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-wayland")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS fonts-noto-cjk)
# Control files and directories with the modes that dpkg and lintian expect.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
# The synopsis, then the extended description (CPack indents it for the
# control file and marks the empty line between the paragraphs).
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "fold full-width characters in Windows Media tags")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION [=[
Tarnwick cleans the tags of Windows Media files (.wma, .wmv, .asf). In the
title, album title and album artist it turns the full-width forms of ASCII
letters, digits and punctuation into ASCII, and the ideographic space into a
space. Each file is changed in place, and only when something changed.

The package has the dialog, tarnwick, onto which files are dropped or with
which a file manager opens them, and the command-line tool tarnwick-fold,
which folds whole folders.]=])

include(CPack)
