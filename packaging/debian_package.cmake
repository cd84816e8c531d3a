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
demo, the first look at real drives and the command-line tool; the Python module zephrel.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Zephrel developers <zephrel@localhost>")
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Dependencies on the C and C++ run-time libraries, as dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# CPack runs ldconfig on install and removal by itself, for the libraries in /usr/lib.

# The control files of our own, in build/…/packaging/debian:
#  shlibs   the entry of libzephrel.so.2 for programs linked against it. The master libraries
#           have none: their SONAMEs are their bare file names, the names the library loads them
#           by, and a shlibs entry describes only a versioned SONAME (which is what CPack's own
#           shlibs generation warns about for each of them).
set(debian_control ${CMAKE_CURRENT_BINARY_DIR}/debian)
get_target_property(library_soversion zephrel SOVERSION)
file(WRITE ${debian_control}/shlibs
     "libzephrel ${library_soversion} ${CPACK_PACKAGE_NAME} (>= ${PROJECT_VERSION})\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${debian_control}/shlibs)
# Data 0644, whatever the checkout's permissions.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
