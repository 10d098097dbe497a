# The page assembly's benchmark: one page of five products into a 1 MB template.
add_executable(bench_page_assembly ${CMAKE_CURRENT_LIST_DIR}/bench_page_assembly.cpp)
target_link_libraries(bench_page_assembly PRIVATE quillforge_core quillforge_adapters benchmark::benchmark)
target_compile_options(bench_page_assembly PRIVATE ${QUILLFORGE_WARNINGS})
