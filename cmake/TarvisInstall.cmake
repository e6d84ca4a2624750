# What "cmake --install" puts where, the CMake package and pkg-config files other
# programs build against, and the .deb that CPack makes of it ("make package").
#
#   include/Tarvis/         Tarvis.h, TarvisRekt.h, the export headers and the
#                           foundation/, textio/, model/, ... folders of both libraries
#   lib/                    libTarvis.so and libTarvisRekt.so (with version links),
#                           libTarvisImaging.so for the program
#   lib/cmake/Tarvis/       TarvisConfig.cmake, TarvisConfigVersion.cmake, TarvisTargets.cmake
#   lib/pkgconfig/          tarvis.pc, tarvisrekt.pc
#   bin/                    tarvis
#
# Included at the end of the top-level CMakeLists, once every target exists.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(TARVIS_INSTALL_CMAKEDIR ${CMAKE_INSTALL_LIBDIR}/cmake/Tarvis)
set(TARVIS_INSTALL_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR}/Tarvis)

# The installed program and libraries find their libraries next to them (or in
# ../lib), wherever the tree is unpacked.
file(RELATIVE_PATH tarvis_bin_to_lib /${CMAKE_INSTALL_BINDIR} /${CMAKE_INSTALL_LIBDIR})
set_target_properties(Tarvis TarvisRekt TarvisImaging PROPERTIES INSTALL_RPATH "$ORIGIN")
set_target_properties(tarvis PROPERTIES INSTALL_RPATH "$ORIGIN/${tarvis_bin_to_lib}")

# Public headers: every header of core/ and rekt/, in their folders.
foreach(dir core rekt)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/${dir}/
          DESTINATION ${TARVIS_INSTALL_INCLUDEDIR}
          COMPONENT Development
          FILES_MATCHING PATTERN "*.h"
          PATTERN "data" EXCLUDE)
endforeach()

install(TARGETS Tarvis TarvisRekt
        EXPORT TarvisTargets
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_COMPONENT Development
        INCLUDES DESTINATION ${TARVIS_INSTALL_INCLUDEDIR})
# The program's imaging layer is no library for others (no headers, no package).
install(TARGETS TarvisImaging
        LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Runtime NAMELINK_SKIP)

install(EXPORT TarvisTargets
        NAMESPACE Tarvis::
        DESTINATION ${TARVIS_INSTALL_CMAKEDIR}
        COMPONENT Development)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/TarvisConfig.cmake.in
                              ${CMAKE_CURRENT_BINARY_DIR}/TarvisConfig.cmake
                              INSTALL_DESTINATION ${TARVIS_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/TarvisConfigVersion.cmake
                                 VERSION ${PROJECT_VERSION}
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/TarvisConfig.cmake ${CMAKE_CURRENT_BINARY_DIR}/TarvisConfigVersion.cmake
        DESTINATION ${TARVIS_INSTALL_CMAKEDIR}
        COMPONENT Development)

# pkg-config files that find the tree from where they lie (${pcfiledir}), so an
# unpacked or relocated tree works as well as the installed one.
set(TARVIS_INSTALL_PKGCONFIGDIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
file(RELATIVE_PATH tarvis_pc_to_prefix /${TARVIS_INSTALL_PKGCONFIGDIR} /)
string(REGEX REPLACE "/$" "" tarvis_pc_to_prefix "${tarvis_pc_to_prefix}")
set(TARVIS_PC_PREFIX "\${pcfiledir}/${tarvis_pc_to_prefix}")
foreach(pc tarvis tarvisrekt)
  configure_file(${CMAKE_CURRENT_LIST_DIR}/${pc}.pc.in ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${CMAKE_CURRENT_BINARY_DIR}/${pc}.pc
          DESTINATION ${TARVIS_INSTALL_PKGCONFIGDIR}
          COMPONENT Development)
endforeach()

# One .deb with the program, the libraries and the files to build against them.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME tarvis)
set(CPACK_PACKAGE_VENDOR "Tarvis developers")
set(CPACK_PACKAGE_CONTACT "Tarvis developers <tarvis@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Photogrammetry engine: rectification, reseau measurement and 2D fits")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds the package's own libraries in the staging tree.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_LIBDIR})
include(CPack)

# The installed tree as another project sees it: installs this build into the
# build folder, builds cmake/consumer against it (find_package and pkg-config)
# and runs it. Libraries built with sanitizers (make test-sanitize, make fuzz)
# need the consumer compiled and linked alike.
find_program(TARVIS_PKG_CONFIG NAMES pkg-config pkgconf)
set(tarvis_consumer_flags "${CMAKE_CXX_FLAGS}")
set(tarvis_consumer_link_flags "${CMAKE_EXE_LINKER_FLAGS}")
if(TARVIS_SANITIZE)
  string(APPEND tarvis_consumer_flags " -fsanitize=address,undefined -fno-omit-frame-pointer")
  string(APPEND tarvis_consumer_link_flags " -fsanitize=address,undefined")
endif()
add_test(NAME install/consumer
         COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${PROJECT_BINARY_DIR} -DWORK_DIR=${PROJECT_BINARY_DIR}/install-test
                 -DSOURCE_DIR=${PROJECT_SOURCE_DIR} -DCXX=${CMAKE_CXX_COMPILER} "-DCXX_FLAGS=${tarvis_consumer_flags}"
                 "-DLINK_FLAGS=${tarvis_consumer_link_flags}"
                 -DBUILD_TYPE=${CMAKE_BUILD_TYPE} -DVERSION=${PROJECT_VERSION} -DLIBDIR=${CMAKE_INSTALL_LIBDIR}
                 -DPKG_CONFIG=${TARVIS_PKG_CONFIG}
                 -P ${CMAKE_CURRENT_LIST_DIR}/ConsumerTest.cmake)
set_tests_properties(install/consumer PROPERTIES TIMEOUT 300)
