# `cpack -G DEB` in the build folder: one Debian package of both programs.
# Configure with -DCMAKE_INSTALL_PREFIX=/usr for a package (scripts/package-check.sh does).
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Veltmoor, a disk-magazine reader, and Leafmere, a book reader")
# Lines of the description as the control file shows them (under 80 characters).
set(CPACK_PACKAGE_DESCRIPTION
    "Two MS-DOS programs of the 1990s rebuilt as modern programs for today's\ndesktops: veltmoor reads disk magazines, leafmere reads books. A demo issue\nand demo books are included.")
set(CPACK_PACKAGE_CONTACT "Orvane developers <orvane@example.org>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Readers, not games (the programs live in /usr/bin).
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
# The libraries the programs link, found by dpkg-shlibdeps; beside them the
# font the PDF printer draws with, and the spooler client for --printer=lp.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
set(CPACK_STRIP_FILES ON)
include(CPack)
