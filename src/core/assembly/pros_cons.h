#pragma once

// A product's pros and cons: the reply that names them, and its blocks under the product's review.

#include <string>
#include <string_view>
#include <vector>

namespace qf {

struct ProsAndCons
{
    std::vector<std::string> pros; // at most MaxPros
    std::vector<std::string> cons; // at most MaxCons

    static constexpr std::size_t MaxPros = 3;
    static constexpr std::size_t MaxCons = 2;
};

// The pros and cons a reply names. A line that starts "Pros" (or "Pro", "Advantages") opens the pros, one that
// starts "Cons" (or "Con", "Disadvantages") the cons; the items are what follows the heading's ":", separated
// by ";", and the lines after it, their bullets ("-", "*", "•", "+", "1.") and "**" dropped. Lines break at
// real line breaks, the escaped "\n" and "<br>". Items past the most each list holds are left out.
ProsAndCons parse_pros_and_cons(std::string_view reply);

// Two list blocks, each under a heading block (level 4) "Pros" and "Cons", every item escaped for HTML; "" when
// either list is empty (a reply that is not what was asked for shows nothing).
std::string pros_and_cons_blocks(const ProsAndCons& lists);

} // namespace qf
