# The Debian package `zephrel`: every component in one package, installed under /usr
# (`cmake --workflow --preset package` builds it into build/package).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zephrel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Zephrel")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Motion library for CiA 402 servo drives on CANopen")
set(CPACK_PACKAGE_DESCRIPTION "libzephrel.so and its header, pkg-config and CMake package \
files; the CANopen master libraries Tolvane and NimbrelW, which run on a SocketCAN interface or \
on a simulated network of CiA 402 drives, with their control interface; the frame decoder, the \
demo and the command-line tool; the Python module zephrel.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zephrel developers <zephrel@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies on the C and C++ run-time libraries, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# A shlibs entry for libzephrel.so.2, and ldconfig run on install and removal.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
include(CPack)
