#include "core/run/run_fields.h"

#include "core/files/working_files.h"
#include "core/ports/form.h"
#include "core/text/strings.h"

#include <algorithm>
#include <cctype>

namespace qf {

namespace {

// The part of an address after its scheme ("https://"), or the whole text when it has none.
std::string_view after_scheme(std::string_view address)
{
    // The result is a view into the caller's text and is valid only as long as that text is.
    const std::size_t scheme = address.find("://");
    return scheme == std::string_view::npos ? address : address.substr(scheme + 3);
}

// The authority at the start of `text`: up to the first "/", "?" or "#".
std::string_view authority_of(std::string_view text)
{
    return text.substr(0, text.find_first_of("/?#"));
}

} // namespace

std::string store_host_of(std::string_view typed)
{
    return std::string(authority_of(after_scheme(trim_blanks(typed))));
}

std::string address_host(std::string_view address)
{
    const std::string_view trimmed = trim_blanks(address);
    // Unlike store_host_of, this does not take plain text for a host; settle_run_fields adds the
    // scheme before it calls here.
    if (trimmed.find("://") == std::string_view::npos) {
        return {};
    }
    return lower_ascii(authority_of(after_scheme(trimmed)));
}

bool same_store_host(std::string_view a, std::string_view b)
{
    auto bare = [](std::string_view host) {
        std::string text = lower_ascii(host);
        return text.starts_with("www.") ? text.substr(4) : text;
    };
    return !a.empty() && bare(a) == bare(b);
}

std::string address_with_scheme(std::string_view typed)
{
    std::string address(trim_blanks(typed));
    if (!address.empty() && !contains(address, "://")) {
        address.insert(0, "https://");
    }
    return address;
}

std::optional<long long> whole_count(std::string_view text)
{
    const std::string_view digits = trim_blanks(text);
    // Nine digits at most keep std::stoll within range, so it cannot throw. The unsigned char
    // matters because isdigit is undefined for negative values.
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; })) {
        return std::nullopt;
    }
    const long long value = std::stoll(std::string(digits));
    if (value < 1) {
        return std::nullopt;
    }
    return value;
}

std::optional<FieldProblem> settle_run_fields(Form& form)
{
    const std::string typed_country = form.text(controls::AmazonCountry);
    const std::string country = store_host_of(typed_country);
    if (country != typed_country) {
        form.set_text(controls::AmazonCountry, country);
    }
    const std::string typed_start = form.text(controls::AmazonStartUrl);
    const std::string start = address_with_scheme(typed_start);
    if (start != typed_start) {
        form.set_text(controls::AmazonStartUrl, start);
    }

    if (country.empty()) {
        return FieldProblem{controls::AmazonCountry,
                            "Amazon Country: is empty. Type the store's host name, such as www.amazon.com."};
    }
    if (start.empty()) {
        return FieldProblem{controls::AmazonStartUrl,
                            "Amazon Start URL: is empty. Paste the address of the store's best-seller page, "
                            "such as https://" +
                                country + "/gp/bestsellers/electronics."};
    }
    const std::string start_host = address_host(start);
    if (!same_store_host(start_host, country)) {
        return FieldProblem{controls::AmazonStartUrl,
                            "Amazon Start URL: is on " + (start_host.empty() ? std::string("no host") : start_host) +
                                ", not on the store in Amazon Country: (" + country +
                                "). Use a best-seller page of that store, or change Amazon Country:."};
    }
    if (trim_blanks(form.text(controls::GeneralSubject)).empty()) {
        return FieldProblem{controls::GeneralSubject, "General Subject: is empty. Type what the pages are about, "
                                                      "such as Bluetooth Headphones."};
    }
    if (form.checked(controls::GetLinksOnly)) {
        const std::string pages = form.text(controls::LinkPageLimit);
        if (!whole_count(pages)) {
            return FieldProblem{controls::LinkPageLimit,
                                "Get Links Only: the number of best-seller pages, \"" + pages +
                                    "\", is not a whole number from 1. Type how many pages to read, such as 10."};
        }
    } else {
        const std::string pages = form.text(controls::PagesToBuild);
        if (!whole_count(pages)) {
            return FieldProblem{controls::PagesToBuild, "No of pages to build: \"" + pages +
                                                            "\" is not a whole number from 1. Type how many pages "
                                                            "to build, such as 2."};
        }
        if (auto problem = product_count_problem(form)) {
            return problem;
        }
    }
    return std::nullopt;
}

std::optional<FieldProblem> product_count_problem(const Form& form)
{
    // More products than the template has places would use up links that no page shows; none would build a
    // page without products.
    const std::string products = form.text(controls::ProductCount);
    if (const auto count = whole_count(products); !count || *count > files::ProductSlots) {
        return FieldProblem{controls::ProductCount, "Product no: of \"" + products +
                                                        "\" is not a whole number from 1 to " +
                                                        std::to_string(files::ProductSlots) +
                                                        ". Type how many products each page shows, such as 5."};
    }
    return std::nullopt;
}

} // namespace qf
