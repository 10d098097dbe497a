# The whole outside world of the program on loopback (store, chat application, completion API, maker's
# site) as a library for whole-run tests and benchmarks. Both tests/ and bench/ include this file; the first
# inclusion defines the target.
if(NOT TARGET quillforge_fixture_site)
    find_package(PkgConfig REQUIRED)
    # Global, so that whichever folder includes this file first, every consumer resolves it.
    if(NOT TARGET PkgConfig::QF_FIXTURE_HTTPLIB)
        pkg_check_modules(QF_FIXTURE_HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)
    endif()
    find_package(Threads REQUIRED)
    find_package(Qt6 REQUIRED COMPONENTS Gui)

    set(QUILLFORGE_FIXTURE_SITE_DIR ${CMAKE_CURRENT_LIST_DIR})
    add_library(quillforge_fixture_site STATIC ${QUILLFORGE_FIXTURE_SITE_DIR}/fixture_site.cpp)
    # Headers are included as "support/...", from the tests folder.
    target_include_directories(quillforge_fixture_site PUBLIC ${QUILLFORGE_FIXTURE_SITE_DIR}/..)
    target_link_libraries(quillforge_fixture_site PUBLIC quillforge_core PkgConfig::QF_FIXTURE_HTTPLIB Qt6::Gui
        Threads::Threads)
    target_link_libraries(quillforge_fixture_site PRIVATE quillforge_warnings)
    target_compile_definitions(quillforge_fixture_site PRIVATE
        QUILLFORGE_SHIPPED_DATA="${QUILLFORGE_FIXTURE_SITE_DIR}/../../data"
        QUILLFORGE_FIXTURES="${QUILLFORGE_FIXTURE_SITE_DIR}/../fixtures")
endif()
