# Run by CPack on the staged files before it zips them: every program and
# library loses its debug information, which goes into a file of its own
# beside the package (<package>-debug/<file>.debug, linked back through a
# .gnu_debuglink section). The sizes before and after go into
# <package>-sizes.txt and onto the output.
set(staged "${CPACK_TEMPORARY_INSTALL_DIRECTORY}")
set(debug_dir "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}-debug")
set(sizes_file "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME}-sizes.txt")
file(REMOVE_RECURSE "${debug_dir}")
file(MAKE_DIRECTORY "${debug_dir}")
file(GLOB_RECURSE binaries "${staged}/*.scr" "${staged}/*.dll" "${staged}/*.exe")
list(SORT binaries)
set(sizes "")
foreach(binary IN LISTS binaries)
    get_filename_component(name "${binary}" NAME)
    file(SIZE "${binary}" before)
    set(debug_file "${debug_dir}/${name}.debug")
    execute_process(COMMAND "${CPACK_VINTRELLE_OBJCOPY}" --only-keep-debug "${binary}" "${debug_file}"
                    RESULT_VARIABLE failed)
    if(NOT failed)
        execute_process(COMMAND "${CPACK_VINTRELLE_OBJCOPY}" --strip-all "${binary}" RESULT_VARIABLE failed)
    endif()
    if(NOT failed)
        execute_process(COMMAND "${CPACK_VINTRELLE_OBJCOPY}" "--add-gnu-debuglink=${debug_file}" "${binary}"
                        RESULT_VARIABLE failed)
    endif()
    if(failed)
        message(FATAL_ERROR "Could not split the debug information of ${name}")
    endif()
    file(SIZE "${binary}" after)
    string(APPEND sizes "${name}: ${before} -> ${after} bytes\n")
endforeach()
file(WRITE "${sizes_file}" "${sizes}")
message(STATUS "Sizes before and after stripping (${CPACK_PACKAGE_FILE_NAME}):\n${sizes}")
