# The page assembly: the chat texts of a page, the template filling, the pictures and the import files.
target_sources(quillforge_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/page_texts.cpp
    ${CMAKE_CURRENT_LIST_DIR}/page_template.cpp
    ${CMAKE_CURRENT_LIST_DIR}/pictures.cpp
    ${CMAKE_CURRENT_LIST_DIR}/import_files.cpp
)
