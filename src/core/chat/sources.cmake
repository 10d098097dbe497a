# The text generation: the chat front with its exclusion filter, the completion API client, the web chat.
target_sources(quillforge_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/chat_front.cpp
    ${CMAKE_CURRENT_LIST_DIR}/completion_client.cpp
    ${CMAKE_CURRENT_LIST_DIR}/web_chat.cpp
)
