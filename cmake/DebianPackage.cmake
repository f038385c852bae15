# `cpack -G DEB` in the build folder makes velmora_<version>_amd64.deb from the install rules.

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME velmora)
set(CPACK_PACKAGE_VENDOR "The Velmora developers")
set(CPACK_PACKAGE_CONTACT "The Velmora developers <velmora@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "subtitle converter for SubRip, SubViewer, MicroDVD and SAMI")
set(CPACK_PACKAGE_DESCRIPTION
    "Velmora converts subtitle files between SubRip (.srt), SubViewer (.sub),
MicroDVD (.sub) and SAMI (.smi) and retimes them on the way: a change of
frame rate for MicroDVD, an offset in seconds and a time factor, which a sync
calculator works out from two reference points.
.
Tirelo is the desktop program; it converts opened or dropped files with a
preview of each format. TireloCmd is the console program for scripts: one
conversion per call, with exit statuses that tell what went wrong.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Besides the libraries: the help falls back to the desktop's browser, and sensible-browser is
# one of the ways it finds one. CPack adds the libraries' packages to this.
set(CPACK_DEBIAN_PACKAGE_DEPENDS sensible-utils)
# Hilfe.chm needs a viewer; without one the help button opens the web pages in a browser.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS xchm)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://velmora.example.org")
# Files 0644 and folders 0755 whatever the umask of the machine that builds the package.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
include(CPack)
