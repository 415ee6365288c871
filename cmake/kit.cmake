# The kit for other screensaver authors (install component "kit") and the
# release (component "saver"): `cmake --install` lays both out for this
# build's target; CPack (and tools/package) zips them with the binaries
# stripped and their debug information in files beside the package.
include(CMakePackageConfigHelpers)

set(ZORVIK_VERSION 1.5.0)
set(ZORVIK_STATIC_NAME "libzorvik_framework.a")
set(ZORVIK_RESOURCE_OBJECT "zorvik_resources.obj")
set(ZORVIK_IMPORT_NAME "libzorvik.dll.a")
set(ZORVIK_SYSTEM_LIBRARIES_LIST "${ZORVIK_SYSTEM_LIBRARIES}")
set(ZORVIK_CMAKE_DIR lib/cmake/Zorvik)

install(FILES framework/zorvik.h resources/zorvik_client_res.h DESTINATION include COMPONENT kit)
install(TARGETS zorvik_framework ARCHIVE DESTINATION lib COMPONENT kit)
install(FILES $<TARGET_OBJECTS:zorvik_resources> DESTINATION lib RENAME "${ZORVIK_RESOURCE_OBJECT}" COMPONENT kit)
install(TARGETS zorvik RUNTIME DESTINATION bin COMPONENT kit ARCHIVE DESTINATION lib COMPONENT kit)

configure_file(cmake/kit/ZorvikConfig.cmake.in "${CMAKE_BINARY_DIR}/kit/ZorvikConfig.cmake" @ONLY)
write_basic_package_version_file("${CMAKE_BINARY_DIR}/kit/ZorvikConfigVersion.cmake"
    VERSION ${ZORVIK_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_BINARY_DIR}/kit/ZorvikConfig.cmake" "${CMAKE_BINARY_DIR}/kit/ZorvikConfigVersion.cmake"
    DESTINATION ${ZORVIK_CMAKE_DIR} COMPONENT kit)
