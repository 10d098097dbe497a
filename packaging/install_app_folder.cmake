# Runs at install time (cmake --install): completes the AppFolder around the program that the install rules
# copied into it. Expects, set by the install(CODE) that includes it:
#   QUILLFORGE_DATA_FILES  the shipped data files (template, default settings, addresses, exclusions)
#   QUILLFORGE_ICON_NAME   the icon's file name inside the AppFolder
#   QUILLFORGE_DESKTOP_IN  the desktop entry's template
# CMAKE_INSTALL_PREFIX is the AppFolder as the program will run from it; DESTDIR, when set, stages it.

cmake_policy(PUSH)
cmake_policy(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/desktop_entry.cmake)

get_filename_component(app_folder "${CMAKE_INSTALL_PREFIX}" ABSOLUTE)
set(staged "$ENV{DESTDIR}${app_folder}")

# The data files are the user's to edit: a copy already in the AppFolder is never replaced.
foreach(data_file IN LISTS QUILLFORGE_DATA_FILES)
    get_filename_component(name "${data_file}" NAME)
    if(EXISTS "${staged}/${name}")
        message(STATUS "Keeping: ${staged}/${name}")
    else()
        file(INSTALL "${data_file}" DESTINATION "${staged}")
    endif()
endforeach()

# The runs write their folders below products/; the program does not make it itself.
file(MAKE_DIRECTORY "${staged}/products")

quillforge_write_desktop_entry("${QUILLFORGE_DESKTOP_IN}" "${staged}/quillforge.desktop" "${app_folder}"
    "${app_folder}/${QUILLFORGE_ICON_NAME}")
message(STATUS "Installing: ${staged}/quillforge.desktop")
cmake_policy(POP)
