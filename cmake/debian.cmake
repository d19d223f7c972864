# Debian packages of the installation (cpack -G DEB in the build folder),
# split as Debian splits a library:
#   liborvane-controller1  the controller, its modules, the reference files
#   liborvane-dev          headers, the link for development, CMake and pkg-config files
#   orvane                 the command-line host
#   orvane-receptor        the local receptor service
# Their dependencies on Debian's packages are found by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME orvane)
set(CPACK_PACKAGE_VENDOR "orvane")
set(CPACK_PACKAGE_CONTACT "orvane developers <orvane@orvane.invalid>")
# A revision: the packages are not Debian-native.
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(ORVANE_DEB_FULL_VERSION ${PROJECT_VERSION}-1)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY orvane)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The controller itself is one of these packages: dpkg-shlibdeps finds it in
# the build and leaves it to the explicit dependencies below.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_BINARY_DIR}/lib)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "https://orvane.invalid/")
set(CPACK_COMPONENTS_ALL runtime development tools receptor)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME liborvane-controller1)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
# A shlibs file and the ldconfig trigger, for the public library.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY "=")
# The loader's cache is refreshed by dpkg's ldconfig trigger, not by calls in
# maintainer scripts (which CPack would otherwise write).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA
    ${PROJECT_SOURCE_DIR}/packaging/deb-runtime/triggers
    ${PROJECT_SOURCE_DIR}/packaging/deb-runtime/postinst
    ${PROJECT_SOURCE_DIR}/packaging/deb-runtime/postrm)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
    "client component for the receptor SOAP service (library)
orvane exchanges files with a remote receptor SOAP web service on behalf of a
registered user: it sends a ZIP file holding one XML document, runs queries
and stores the response files, validates its installation folder and keeps
tamper-evident sealed logs.
.
This package holds the controller library, its three outside modules and
the reference settings files an installation folder is made from.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME liborvane-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS
    "liborvane-controller1 (= ${ORVANE_DEB_FULL_VERSION}), liblog4cplus-dev")
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_ARCHITECTURE_DEPENDENT ON)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
    "client component for the receptor SOAP service (development files)
The headers of the orvane controller library, its link for development, and
the files that find_package(orvane) and pkg-config read.")

set(CPACK_DEBIAN_TOOLS_PACKAGE_NAME orvane)
set(CPACK_DEBIAN_TOOLS_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_TOOLS_PACKAGE_DEPENDS "liborvane-controller1 (= ${ORVANE_DEB_FULL_VERSION})")
set(CPACK_DEBIAN_TOOLS_DESCRIPTION
    "client component for the receptor SOAP service (command-line host)
orvane init makes an installation folder, orvane check tells whether it
works, orvane send and orvane query exchange documents with the receptor
service, orvane verify-log checks the sealed logs.")

set(CPACK_DEBIAN_RECEPTOR_PACKAGE_NAME orvane-receptor)
set(CPACK_DEBIAN_RECEPTOR_PACKAGE_SECTION net)
set(CPACK_DEBIAN_RECEPTOR_DESCRIPTION
    "local receptor SOAP service for orvane
A receptor service on the loopback interface for development, demonstrations
and tests of hosts of the orvane component: it accepts sends, answers
queries and can inject faults on request.")

# What Debian asks of every binary package: its copyright and changelog, in
# /usr/share/doc/<package>.
string(TIMESTAMP ORVANE_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
foreach(pair runtime:liborvane-controller1 development:liborvane-dev tools:orvane
             receptor:orvane-receptor)
    string(REPLACE ":" ";" pair "${pair}")
    list(GET pair 0 component)
    list(GET pair 1 package)
    set(ORVANE_DEB_PACKAGE ${package})
    set(ORVANE_DEB_VERSION ${ORVANE_DEB_FULL_VERSION})
    configure_file(${PROJECT_SOURCE_DIR}/packaging/changelog.in
                   ${CMAKE_CURRENT_BINARY_DIR}/deb/${package}/changelog @ONLY)
    set(changelog ${CMAKE_CURRENT_BINARY_DIR}/deb/${package}/changelog.Debian.gz)
    add_custom_command(OUTPUT ${changelog}
        COMMAND gzip -9nc ${CMAKE_CURRENT_BINARY_DIR}/deb/${package}/changelog > ${changelog}
        DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/deb/${package}/changelog)
    list(APPEND ORVANE_CHANGELOGS ${changelog})
    install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${changelog}
            DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()
add_custom_target(orvane_deb_changelogs ALL DEPENDS ${ORVANE_CHANGELOGS})

include(CPack)
