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
# ldconfig runs on install (the postinst below) and after a removal (CPack's postrm).

# The control files of our own, in build/…/packaging/debian:
#  shlibs   the entry of libzephrel.so.2 for programs linked against it. The master libraries
#           have none: their SONAMEs are their bare file names, the names the library loads them
#           by, and a shlibs entry describes only a versioned SONAME (which is what CPack's own
#           shlibs generation warns about for each of them).
#  postinst ldconfig (what CPack writes when there is no postinst of ours) and the Python
#           module's byte-code compiled; CPack's postrm runs ldconfig after the removal.
#  prerm    the byte-code removed again, so that a purge leaves nothing of the package.
set(debian_control ${CMAKE_CURRENT_BINARY_DIR}/debian)
get_target_property(library_soversion zephrel SOVERSION)
file(WRITE ${debian_control}/shlibs
     "libzephrel ${library_soversion} ${CPACK_PACKAGE_NAME} (>= ${PROJECT_VERSION})\n")
file(COPY debian/postinst DESTINATION ${debian_control})
set(ZEPHREL_PYTHON_MODULE_DIR ${CPACK_PACKAGING_INSTALL_PREFIX}/${ZEPHREL_PYTHON_INSTALL_DIR}/zephrel)
configure_file(debian/prerm.in ${debian_control}/prerm @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${debian_control}/shlibs ${debian_control}/postinst ${debian_control}/prerm)
# Scripts 0755 and data 0644, whatever the checkout's permissions.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
