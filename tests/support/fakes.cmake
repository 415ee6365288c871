# The stand-ins that tests and benches put where the system or the user's
# programs would be. Included by tests/ and tools/ alike.
set(FAKES_SUPPORT_DIR "${CMAKE_CURRENT_LIST_DIR}")

# add_fake_saver(TARGET FILE_NAME SUFFIX [SOURCES...]): the one fake
# screensaver (support/fake_saver.h says what it records and does), built
# as FILE_NAME + SUFFIX into the calling folder's build directory, where the
# tests and benches that start it look. Extra sources are resources, such as
# a string table that gives it a name.
function(add_fake_saver target fileName suffix)
    add_executable(${target} WIN32 "${FAKES_SUPPORT_DIR}/fake_saver.cpp" ${ARGN})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${fileName} SUFFIX ${suffix}
        RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    target_include_directories(${target} PRIVATE "${FAKES_SUPPORT_DIR}/..")
    target_link_libraries(${target} PRIVATE user32 gdi32)
endfunction()

# add_fake_library(TARGET SOURCES src... [def] [OUTPUT_NAME name] [SUFFIX ext]
#                  [DEFINITIONS ...] [LIBRARIES ...]): a stand-in for an
# optional system component (password module, change-password router,
# System Agent, hot-corner library). It exports by undecorated name: the .def
# among its sources names the 32-bit stdcall symbols and --kill-at drops
# their "@n". It lies in the calling folder's build directory, its import
# library aside, so that no test program loads it by chance.
function(add_fake_library target)
    cmake_parse_arguments(FAKE "" "OUTPUT_NAME;SUFFIX" "SOURCES;DEFINITIONS;LIBRARIES" ${ARGN})
    add_library(${target} SHARED ${FAKE_SOURCES})
    set_target_properties(${target} PROPERTIES
        PREFIX ""
        RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
        ARCHIVE_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}/import")
    if(FAKE_OUTPUT_NAME)
        set_target_properties(${target} PROPERTIES OUTPUT_NAME ${FAKE_OUTPUT_NAME})
    endif()
    if(FAKE_SUFFIX)
        set_target_properties(${target} PROPERTIES SUFFIX ${FAKE_SUFFIX})
    endif()
    target_compile_definitions(${target} PRIVATE ${FAKE_DEFINITIONS})
    target_link_libraries(${target} PRIVATE ${FAKE_LIBRARIES})
    target_link_options(${target} PRIVATE -Wl,--kill-at)
endfunction()

# copy_fake_beside(TARGET FAKE FILE_NAME): a copy of FAKE's file in the
# calling folder's build directory under FILE_NAME, renewed whenever FAKE is
# rebuilt; a program that needs it there depends on TARGET.
function(copy_fake_beside target fake fileName)
    set(stamp "${CMAKE_CURRENT_BINARY_DIR}/${target}.stamp")
    add_custom_command(OUTPUT "${stamp}"
        COMMAND "${CMAKE_COMMAND}" -E copy "$<TARGET_FILE:${fake}>" "${CMAKE_CURRENT_BINARY_DIR}/${fileName}"
        COMMAND "${CMAKE_COMMAND}" -E touch "${stamp}"
        DEPENDS ${fake}
        COMMENT "Copying ${fake} beside the programs of ${CMAKE_CURRENT_BINARY_DIR}")
    add_custom_target(${target} DEPENDS "${stamp}")
endfunction()
