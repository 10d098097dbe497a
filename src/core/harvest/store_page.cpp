#include "core/harvest/store_page.h"

#include "core/text/markup.h"
#include "core/text/strings.h"

#include <optional>

namespace qf {

namespace {

constexpr std::string_view RobotCheckPath = "/errors/validateCaptcha";
constexpr std::string_view SignInPath = "/ap/signin";

// Every start tag of element `element` ("form", "a") in the markup, in order, until `visit` answers true.
template <typename Visit> bool any_tag(std::string_view markup, std::string_view element, Visit visit)
{
    const std::string open = "<" + std::string(element);
    for (auto at = markup.find(open); at != std::string_view::npos; at = markup.find(open, at + 1)) {
        const auto tag = tag_at(markup, at);
        if (!tag || tag->name != element) {
            continue; // "<abbr", "<formset"
        }
        if (visit(*tag)) {
            return true;
        }
    }
    return false;
}

// The path of an address: without scheme and host, query and fragment.
std::string_view address_path(std::string_view address)
{
    if (const auto scheme = address.find("://"); scheme != std::string_view::npos) {
        const auto path = address.find('/', scheme + 3);
        address = path == std::string_view::npos ? std::string_view() : address.substr(path);
    }
    return address.substr(0, address.find_first_of("?#"));
}

bool has_form_to(std::string_view markup, std::string_view path)
{
    return any_tag(markup, "form", [path](const MarkupTag& tag) {
        const auto action = tag.attribute("action");
        return action && address_path(*action) == path;
    });
}

// The store's error pages link their logo and home links with "/ref=cs_404_..." (the kitty page) or show the
// dogs with a plain "/dogsofamazon" link; the dogs of a "something went wrong" page carry "cs_503" instead.
bool is_not_found_page(std::string_view markup)
{
    if (contains(markup, "\"/ref=cs_404_") || contains(markup, "'/ref=cs_404_") || contains(markup, NotFoundText)) {
        return true;
    }
    return any_tag(markup, "a", [](const MarkupTag& tag) {
        const auto href = tag.attribute("href");
        return href && href->starts_with("/dogsofamazon") && !contains(*href, "503");
    });
}

} // namespace

bool greets_signed_out_visitor(std::string_view markup)
{
    std::optional<bool> signed_out;
    any_tag(markup, "a", [&signed_out](const MarkupTag& tag) {
        const auto id = tag.attribute("id");
        if (!id || (*id != "nav-link-accountList" && *id != "nav-link-yourAccount")) {
            return false;
        }
        // Signed in, the link opens the account ("/gp/css/homepage.html"); signed out, it opens the sign-in
        // page, directly or through the store's redirector with "nav_ya_signin" in the address it returns to.
        const std::string href = tag.attribute("href").value_or("");
        signed_out =
            address_path(href) == SignInPath || contains(href, "nav_ya_signin") || contains(href, "sign-in-redirect");
        return true;
    });
    return signed_out.value_or(contains(markup, SignedOutGreeting));
}

bool has_site_stripe(std::string_view markup)
{
    return contains(markup, "amzn-ss-wrap") || contains(markup, "amzn-ss-text-shortlink-textarea");
}

StorePage recognise_store_page(std::string_view markup)
{
    if (has_form_to(markup, RobotCheckPath)) {
        return StorePage::RobotCheck;
    }
    if (has_form_to(markup, SignInPath)) {
        return StorePage::SignInPage;
    }
    if (is_not_found_page(markup)) {
        return StorePage::NotFound;
    }
    return StorePage::Ordinary;
}

StorePage recognise_product_page(std::string_view markup)
{
    const StorePage page = recognise_store_page(markup);
    if (page == StorePage::Ordinary && !has_site_stripe(markup) && greets_signed_out_visitor(markup)) {
        return StorePage::SignedOut;
    }
    return page;
}

const char* store_page_name(StorePage page)
{
    switch (page) {
    case StorePage::RobotCheck:
        return "robot check";
    case StorePage::SignInPage:
        return "sign-in page";
    case StorePage::SignedOut:
        return "signed out";
    case StorePage::NotFound:
        return "page not found";
    case StorePage::Ordinary:
        break;
    }
    return "ordinary page";
}

} // namespace qf
