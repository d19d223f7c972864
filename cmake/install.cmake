# What `cmake --install` lays out, and the Debian packages CPack makes of it.
#
#   bin/orvane, bin/orvane-receptor        the command-line host, the receptor service
#   lib/liborvane_controller.so.1          the controller (soname 1), with its link for
#                                          development
#   lib/orvane/lib*.so                     the outside modules, which the controller
#                                          finds through its run path ($ORIGIN/orvane)
#   include/orvane/                        the public headers
#   lib/cmake/orvane/, lib/pkgconfig/      find_package(orvane) and pkg-config
#   share/orvane/                          the reference log4cplus.properties, the
#                                          application.properties template, the service
#                                          contract (what `orvane init` copies from)
#
# Components: runtime (the controller, the modules, the reference files),
# development, tools (the command-line host), receptor.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(ORVANE_MODULE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/orvane)
set(ORVANE_SHARE_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/orvane)
set(ORVANE_CMAKE_INSTALL_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/orvane)

# A run path to the installed libraries only where the loader would not look
# by itself (a prefix of one's own, not /usr).
function(orvane_install_rpath target from subfolder)
    file(RELATIVE_PATH relative ${CMAKE_INSTALL_PREFIX}/${from}
         ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/${subfolder})
    list(FIND CMAKE_PLATFORM_IMPLICIT_LINK_DIRECTORIES "${CMAKE_INSTALL_FULL_LIBDIR}" system)
    if(subfolder OR system EQUAL -1)
        set_property(TARGET ${target} PROPERTY INSTALL_RPATH "\$ORIGIN/${relative}")
    else()
        set_property(TARGET ${target} PROPERTY INSTALL_RPATH "")
    endif()
endfunction()

# The controller: a versioned shared library whose modules lie in its
# subfolder once installed (beside it in the build folder).
set_target_properties(orvane_controller PROPERTIES
    VERSION ${PROJECT_VERSION}
    SOVERSION ${PROJECT_VERSION_MAJOR}
    EXPORT_NAME controller)
orvane_install_rpath(orvane_controller ${CMAKE_INSTALL_LIBDIR} orvane)
target_include_directories(orvane_controller INTERFACE
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/orvane>)
if(WIN32)
    # Windows: the DLLs, the host and the files of an installation folder
    # (the Windows installer takes them from there); no CMake package.
    set(ORVANE_EXPORT_SET "")
else()
    set(ORVANE_EXPORT_SET EXPORT orvaneTargets)
endif()
install(TARGETS orvane_controller ${ORVANE_EXPORT_SET}
    LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT development
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
    ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/ DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/orvane
    COMPONENT development FILES_MATCHING PATTERN "*.h")

foreach(module qemo_winipcfg qemo_common orvane_ws_receptor)
    if(TARGET ${module})
        install(TARGETS ${module}
            LIBRARY DESTINATION ${ORVANE_MODULE_INSTALL_DIR} COMPONENT runtime
            RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime)
    endif()
endforeach()

install(FILES ${PROJECT_SOURCE_DIR}/config/log4cplus.properties
              ${PROJECT_SOURCE_DIR}/config/application.properties
              ${PROJECT_SOURCE_DIR}/config/ReceptorService.wsdl
              ${PROJECT_SOURCE_DIR}/config/ReceptorService.md
        DESTINATION ${ORVANE_SHARE_INSTALL_DIR} COMPONENT runtime)

if(TARGET orvane)
    orvane_install_rpath(orvane ${CMAKE_INSTALL_BINDIR} "")
    install(TARGETS orvane RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tools)
endif()
if(TARGET orvane-receptor)
    install(TARGETS orvane-receptor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT receptor)
    install(FILES ${PROJECT_SOURCE_DIR}/receptor/users.example.txt
            DESTINATION ${CMAKE_INSTALL_DATADIR}/orvane-receptor COMPONENT receptor)
endif()

if(WIN32)
    return()
endif()

# find_package(orvane): the imported target orvane::controller.
install(EXPORT orvaneTargets NAMESPACE orvane:: DESTINATION ${ORVANE_CMAKE_INSTALL_DIR}
        COMPONENT development)
configure_package_config_file(${PROJECT_SOURCE_DIR}/packaging/orvaneConfig.cmake.in
    ${CMAKE_CURRENT_BINARY_DIR}/orvaneConfig.cmake INSTALL_DESTINATION ${ORVANE_CMAKE_INSTALL_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/orvaneConfigVersion.cmake
    VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/orvaneConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/orvaneConfigVersion.cmake
        DESTINATION ${ORVANE_CMAKE_INSTALL_DIR} COMPONENT development)

# pkg-config: orvane.
file(RELATIVE_PATH ORVANE_PC_TO_PREFIX ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig
     ${CMAKE_INSTALL_PREFIX})
configure_file(${PROJECT_SOURCE_DIR}/packaging/orvane.pc.in ${CMAKE_CURRENT_BINARY_DIR}/orvane.pc
               @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/orvane.pc
        DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT development)

include(${PROJECT_SOURCE_DIR}/cmake/debian.cmake)
