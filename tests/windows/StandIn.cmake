# A stand-in installer: notes each start in installer.log. The tests start it, and the
# demo's medium carries it in place of a product's installer.
add_executable(stand_in_installer WIN32 ${CMAKE_SOURCE_DIR}/tests/windows/stand_in_installer.cpp)
target_link_options(stand_in_installer PRIVATE ${RUNTIME_LINK_OPTIONS})
set_target_properties(stand_in_installer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
