# add_fake_saver(TARGET FILE_NAME SUFFIX [SOURCES...]): the one fake
# screensaver (support/fake_saver.h says what it records and does), built
# as FILE_NAME + SUFFIX into the calling folder's build directory, where the
# tests and benches that start it look. Extra sources are resources, such as
# a string table that gives it a name. Included by tests/ and tools/ alike.
set(FAKE_SAVER_SUPPORT_DIR "${CMAKE_CURRENT_LIST_DIR}")

function(add_fake_saver target fileName suffix)
    add_executable(${target} WIN32 "${FAKE_SAVER_SUPPORT_DIR}/fake_saver.cpp" ${ARGN})
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${fileName} SUFFIX ${suffix}
        RUNTIME_OUTPUT_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}")
    target_include_directories(${target} PRIVATE "${FAKE_SAVER_SUPPORT_DIR}/..")
    target_link_libraries(${target} PRIVATE user32 gdi32)
endfunction()
