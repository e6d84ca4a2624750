# The test "install/consumer", run as cmake -P with
#   BUILD_DIR     the configured and built Tarvis tree
#   WORK_DIR      a scratch folder in that tree (emptied first)
#   SOURCE_DIR    the Tarvis sources (for cmake/consumer and examples/)
#   CXX, CXX_FLAGS, LINK_FLAGS, BUILD_TYPE, VERSION, LIBDIR, PKG_CONFIG   from the Tarvis build
#
# Installs the build into WORK_DIR/prefix, builds cmake/consumer against it once
# with find_package(Tarvis) and once with pkg-config, and runs both on a sample
# camera file and a sample project; also runs the installed program.
cmake_minimum_required(VERSION 3.25)

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${ARGN}\n${out}\n${err}")
  endif()
  set(run_output "${out}" PARENT_SCOPE)
endfunction()

function(expect_file path)
  if(NOT EXISTS "${prefix}/${path}")
    message(FATAL_ERROR "not installed: ${path}")
  endif()
endfunction()

set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})
set(ENV{TARVIS_LOG_DIR} ${WORK_DIR}/logs)

run("cmake --install" ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The layout: headers in their folders, both libraries with version links.
set(libdir ${LIBDIR})
string(REGEX MATCH "^[0-9]+" major "${VERSION}")
foreach(f include/Tarvis/Tarvis.h include/Tarvis/TarvisRekt.h include/Tarvis/TarvisExport.h
          include/Tarvis/TarvisRektExport.h include/Tarvis/foundation/String.h include/Tarvis/textio/KaReader.h
          include/Tarvis/model/KaCamera.h include/Tarvis/project/KaProject.h
          ${libdir}/libTarvis.so ${libdir}/libTarvis.so.${major} ${libdir}/libTarvis.so.${VERSION}
          ${libdir}/libTarvisRekt.so ${libdir}/libTarvisRekt.so.${major} ${libdir}/libTarvisRekt.so.${VERSION}
          ${libdir}/cmake/Tarvis/TarvisConfig.cmake ${libdir}/cmake/Tarvis/TarvisConfigVersion.cmake
          ${libdir}/pkgconfig/tarvis.pc ${libdir}/pkgconfig/tarvisrekt.pc bin/tarvis)
  expect_file(${f})
endforeach()
file(GLOB_RECURSE stray RELATIVE ${prefix} ${prefix}/*_test* ${prefix}/*gtest*)
if(stray)
  message(FATAL_ERROR "test files installed: ${stray}")
endif()

# The installed program runs from the installed tree.
run("installed tarvis" ${prefix}/bin/tarvis --version)
if(NOT run_output MATCHES "tarvis ${VERSION}")
  message(FATAL_ERROR "installed tarvis --version said: ${run_output}")
endif()

set(camera ${SOURCE_DIR}/examples/Tarvis.cam)
set(project ${SOURCE_DIR}/examples/facade.pro)
function(check_consumer how exe)
  run("${how} consumer" ${exe} ${camera} ${project})
  if(NOT run_output MATCHES "camera 1 c=152.1" OR NOT run_output MATCHES "2 photos, 0 read errors")
    message(FATAL_ERROR "${how} consumer read something else:\n${run_output}")
  endif()
endfunction()

# find_package(Tarvis) from the installed tree only.
set(cmake_build ${WORK_DIR}/cmake-build)
run("consumer configure" ${CMAKE_COMMAND} -S ${SOURCE_DIR}/cmake/consumer -B ${cmake_build}
    -DCMAKE_BUILD_TYPE=${BUILD_TYPE} -DCMAKE_CXX_COMPILER=${CXX} "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${LINK_FLAGS}" -DCMAKE_PREFIX_PATH=${prefix}
    -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DCMAKE_FIND_USE_SYSTEM_PACKAGE_REGISTRY=OFF)
file(STRINGS ${cmake_build}/CMakeCache.txt found_dir REGEX "^Tarvis_DIR:")
if(NOT found_dir STREQUAL "Tarvis_DIR:PATH=${prefix}/${libdir}/cmake/Tarvis")
  message(FATAL_ERROR "the consumer found another Tarvis: ${found_dir}")
endif()
run("consumer build" ${CMAKE_COMMAND} --build ${cmake_build})
check_consumer("find_package" ${cmake_build}/tarvis_consumer)

# pkg-config, the way a Makefile would use it.
if(PKG_CONFIG)
  set(ENV{PKG_CONFIG_PATH} ${prefix}/${libdir}/pkgconfig)
  run("pkg-config" ${PKG_CONFIG} --modversion tarvisrekt)
  string(STRIP "${run_output}" pc_version)
  if(NOT pc_version STREQUAL VERSION)
    message(FATAL_ERROR "pkg-config reports version ${pc_version}, not ${VERSION}")
  endif()
  run("pkg-config" ${PKG_CONFIG} --cflags --libs tarvisrekt)
  separate_arguments(pc_flags UNIX_COMMAND "${run_output}")
  set(pc_include "")
  foreach(flag IN LISTS pc_flags)
    if(flag MATCHES "^-I(.*)")
      file(REAL_PATH "${CMAKE_MATCH_1}" dir)
      if(dir STREQUAL "${prefix}/include/Tarvis")
        set(pc_include ${dir})
      endif()
    endif()
  endforeach()
  if(NOT pc_include)
    message(FATAL_ERROR "pkg-config gives no include folder of the tree: ${pc_flags}")
  endif()
  separate_arguments(extra UNIX_COMMAND "${CXX_FLAGS}")
  separate_arguments(extra_link UNIX_COMMAND "${LINK_FLAGS}")
  run("pkg-config consumer build" ${CXX} -std=c++20 ${extra} ${SOURCE_DIR}/cmake/consumer/consumer.cpp ${pc_flags}
      ${extra_link} -Wl,-rpath,${prefix}/${libdir} -o ${WORK_DIR}/tarvis_consumer_pc)
  check_consumer("pkg-config" ${WORK_DIR}/tarvis_consumer_pc)
else()
  message(STATUS "pkg-config not found: the pkg-config files were installed but not used")
endif()
