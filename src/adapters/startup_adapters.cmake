# Key protection, the updater's signature, the key stores, starting programs and the single-instance lock.
pkg_check_modules(SODIUM REQUIRED IMPORTED_TARGET libsodium)
find_package(Qt6Keychain REQUIRED)

target_sources(quillforge_adapters PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/sodium/sodium_secret_protection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/sodium/sodium_signature_check.cpp
    ${CMAKE_CURRENT_LIST_DIR}/keychain/keychain_key_store.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/config_file_key_store.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/qt_process_start.cpp
    ${CMAKE_CURRENT_LIST_DIR}/qt/qt_instance_lock.cpp
)
target_link_libraries(quillforge_adapters PRIVATE PkgConfig::SODIUM Qt6Keychain::Qt6Keychain)
