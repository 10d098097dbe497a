/*
 * Prints the facts read from the saved product pages to standard output, to be looked over by eye;
 * it holds no expectations of its own.
 */
#include "adapters/gumbo/gumbo_tree.h"
#include "core/files/line_file.h"
#include "core/harvest/product_facts_reader.h"
#include "support/saved_body.h"

#include <gtest/gtest.h>

#include <iostream>

namespace qf {
namespace {

namespace fs = std::filesystem;
const fs::path RealPages = QUILLFORGE_REAL_FIXTURES;

// Files without "-dp-" in their name are passed over. Every page is printed as slot 0, so the
// "===" heading tells them apart.
TEST(RealProductFacts, Dump)
{
    GumboTree tree;
    for (const auto& entry : fs::directory_iterator(RealPages)) {
        const std::string name = entry.path().filename().string();
        if (name.find("-dp-") == std::string::npos) continue;
        const auto saved = read_file(entry.path());
        const ProductFacts facts = facts_from_page(tree.parse(test::saved_body(*saved)), tree);
        std::cout << "=== " << name << "\n";
        for (const auto& line : product_facts_lines(facts, 0)) std::cout << "  " << line << "\n";
    }
}

} // namespace
} // namespace qf
