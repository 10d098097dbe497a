#pragma once

#include "core/ports/controls.h"

#include <optional>
#include <string>
#include <string_view>

namespace qf {

class Form;

// "Amazon Country:" as the store's host: blanks, a scheme ("https://"), a path, a query and a trailing "/"
// are dropped, so "https://www.amazon.in/" gives "www.amazon.in"; a port is kept.
std::string store_host_of(std::string_view typed);

// The host (with its port) of an address, lower case; empty when the address has none.
std::string address_host(std::string_view address);

// Whether two hosts name the same store: equal but for case and a leading "www.".
bool same_store_host(std::string_view a, std::string_view b);

// An address as the user typed it, as a request takes it: blanks around it dropped, and "https://" put before
// one typed without a scheme. "" stays "".
std::string address_with_scheme(std::string_view typed);

// A field that holds a count: the whole number from 1 it holds, blanks around it allowed; nullopt for
// anything else ("abc", "0", "2.5", "-1", "").
std::optional<long long> whole_count(std::string_view text);

// A field a run cannot start with, and why, in words that name the field as the window labels it.
struct FieldProblem
{
    controls::TextBox field;
    std::string message;
};

// Reads the fields a Build Pages run needs as the user meant them, before the run starts: "Amazon Country:"
// is cut to its host and "Amazon Start URL:" gets "https://" when typed without a scheme (both written back
// to their fields). Then the first field the run cannot go on with: "Amazon Country:" or "Amazon Start URL:"
// empty, the start address on another host than the store, "General Subject:" empty, or a page count
// ("No of pages to build:", or the links-only page count when "Get Links Only" is ticked) that is not a
// whole number from 1, or for Build Pages the products per page ("Product no: ... of") that is not a whole
// number from 1 to files::ProductSlots. nullopt when the run can start.
std::optional<FieldProblem> settle_run_fields(Form& form);

// "Product no: ... of" (the products per page) when it is not a whole number from 1 to files::ProductSlots;
// a run asks it at its start and again before each page, which reads the field afresh.
std::optional<FieldProblem> product_count_problem(const Form& form);

} // namespace qf
