# The kit for other screensaver authors (install component "kit") and the
# release (component "saver"): `cmake --install` lays both out for this
# build's target; CPack (and tools/package) zips them with the binaries
# stripped and their debug information in files beside the package, and
# tools/package makes the Windows Installer package (installer/) from the
# same files.
include(CMakePackageConfigHelpers)

# The release's version: the ZIP's and the Windows Installer package's name,
# and the version that package registers (three numbers).
set(VINTRELLE_VERSION 1.0.0)

set(ZORVIK_VERSION 1.5.0)
set(ZORVIK_STATIC_NAME "libzorvik_framework.a")
set(ZORVIK_RESOURCE_OBJECT "zorvik_resources.obj")
set(ZORVIK_IMPORT_NAME "libzorvik.dll.a")
set(ZORVIK_SYSTEM_LIBRARIES_LIST "${ZORVIK_SYSTEM_LIBRARIES}")
set(ZORVIK_CMAKE_DIR lib/cmake/Zorvik)

install(FILES framework/zorvik.h resources/zorvik_client_res.h DESTINATION include COMPONENT kit)
install(FILES docs/framework.md DESTINATION docs COMPONENT kit)
install(TARGETS zorvik_framework ARCHIVE DESTINATION lib COMPONENT kit)
install(FILES $<TARGET_OBJECTS:zorvik_resources> DESTINATION lib RENAME "${ZORVIK_RESOURCE_OBJECT}" COMPONENT kit)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    # The 32-bit exports are named without their "@n" (--kill-at), and the
    # import library the link writes then names the stdcall symbols without
    # it too, which no client can link against. This one keeps the decorated
    # symbols and imports them by the plain names.
    find_program(ZORVIK_DLLTOOL NAMES ${CMAKE_DLLTOOL} i686-w64-mingw32-dlltool dlltool REQUIRED)
    set(ZORVIK_IMPORT_LIBRARY "${CMAKE_BINARY_DIR}/kit/${ZORVIK_IMPORT_NAME}")
    add_custom_command(OUTPUT "${ZORVIK_IMPORT_LIBRARY}"
        COMMAND "${ZORVIK_DLLTOOL}" --kill-at --dllname zorvik.dll
                --input-def "${CMAKE_SOURCE_DIR}/framework/zorvik.def" --output-lib "${ZORVIK_IMPORT_LIBRARY}"
        DEPENDS framework/zorvik.def
        COMMENT "Making the import library of zorvik.dll")
    add_custom_target(zorvik_import_library ALL DEPENDS "${ZORVIK_IMPORT_LIBRARY}")
    add_dependencies(zorvik zorvik_import_library)
    install(TARGETS zorvik RUNTIME DESTINATION bin COMPONENT kit)
    install(FILES "${ZORVIK_IMPORT_LIBRARY}" DESTINATION lib COMPONENT kit)
else()
    install(TARGETS zorvik RUNTIME DESTINATION bin COMPONENT kit ARCHIVE DESTINATION lib COMPONENT kit)
endif()

configure_file(cmake/kit/ZorvikConfig.cmake.in "${CMAKE_BINARY_DIR}/kit/ZorvikConfig.cmake" @ONLY)
write_basic_package_version_file("${CMAKE_BINARY_DIR}/kit/ZorvikConfigVersion.cmake"
    VERSION ${ZORVIK_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES "${CMAKE_BINARY_DIR}/kit/ZorvikConfig.cmake" "${CMAKE_BINARY_DIR}/kit/ZorvikConfigVersion.cmake"
    DESTINATION ${ZORVIK_CMAKE_DIR} COMPONENT kit)

# The release: the screensaver and the programs beside it, with the kit, in
# one ZIP per target. The hot-corner library and agent and the preview host
# join when their targets exist; that is looked at once the whole project has
# been read, wherever they are defined.
install(TARGETS vintrelle RUNTIME DESTINATION bin COMPONENT saver)
install(TARGETS zorvik RUNTIME DESTINATION bin COMPONENT saver)
function(vintrelle_install_companions)
    foreach(program hovlen_dll hovlen tevrin)
        if(TARGET ${program})
            install(TARGETS ${program} RUNTIME DESTINATION bin COMPONENT saver)
        endif()
    endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${CMAKE_SOURCE_DIR}" CALL vintrelle_install_companions)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(VINTRELLE_PACKAGE_ARCH i686)
    set(VINTRELLE_SYSTEM_FOLDER "C:\\Windows\\SysWOW64 on 64-bit Windows, C:\\Windows\\System32 on 32-bit Windows")
else()
    set(VINTRELLE_PACKAGE_ARCH x86_64)
    set(VINTRELLE_SYSTEM_FOLDER "C:\\Windows\\System32")
endif()
configure_file(cmake/kit/README.txt.in "${CMAKE_BINARY_DIR}/kit/README.txt" @ONLY)
install(FILES "${CMAKE_BINARY_DIR}/kit/README.txt" DESTINATION . COMPONENT saver)

# Installing (and so packing) builds only what it installs, not the tests:
# tools/package and the kit tests build those targets themselves.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY TRUE)

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME vintrelle)
set(CPACK_PACKAGE_VENDOR "Tobren")
set(CPACK_PACKAGE_VERSION ${VINTRELLE_VERSION})
set(CPACK_PACKAGE_FILE_NAME "vintrelle-${CPACK_PACKAGE_VERSION}-${VINTRELLE_PACKAGE_ARCH}")
set(CPACK_COMPONENTS_ALL saver kit)
set(CPACK_ARCHIVE_COMPONENT_INSTALL OFF)
set(CPACK_VINTRELLE_OBJCOPY "${CMAKE_OBJCOPY}")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_SOURCE_DIR}/cmake/kit/split_debug.cmake")
include(CPack)
