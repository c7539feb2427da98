# What `cmake --install` puts into the prefix: the program, its manual page,
# the headers, the layers' archives and a CMake package that exports every
# target under peakrisk:: (find_package(peakrisk CONFIG)).
include(CMakePackageConfigHelpers)

get_property(layers GLOBAL PROPERTY PEAKRISK_LAYERS)
set(targets peakrisk_core)
foreach(layer IN LISTS layers)
  list(APPEND targets peakrisk_${layer})
  # A layer's internal folder holds what its own tests reach and no user.
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/src/peakrisk/${layer}
          DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/peakrisk
          FILES_MATCHING PATTERN "*.hpp" PATTERN "internal" EXCLUDE)
endforeach()
get_property(layer_headers GLOBAL PROPERTY PEAKRISK_LAYER_HEADERS)
install(FILES ${PROJECT_SOURCE_DIR}/src/peakrisk/peakrisk.hpp ${layer_headers}
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/peakrisk)

install(TARGETS peakrisk DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS ${targets} EXPORT peakrisk-targets
        ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/peakrisk.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/peakrisk)
install(EXPORT peakrisk-targets NAMESPACE peakrisk:: DESTINATION ${package_dir})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/peakrisk-config.cmake.in
                              ${PROJECT_BINARY_DIR}/peakrisk-config.cmake
                              INSTALL_DESTINATION ${package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/peakrisk-config-version.cmake
                                 COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/peakrisk-config.cmake
              ${PROJECT_BINARY_DIR}/peakrisk-config-version.cmake
        DESTINATION ${package_dir})
