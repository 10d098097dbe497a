# Windows of the start-up (the updater's window) and the start-up's view of them.
target_sources(quillforge_gui PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/upgrade_window.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt_startup_window.cpp
)
