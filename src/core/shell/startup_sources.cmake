# Preferences, start-up and the self-update.
target_sources(quillforge_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/preferences.cpp
    ${CMAKE_CURRENT_LIST_DIR}/startup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/per_user_key.cpp
)
