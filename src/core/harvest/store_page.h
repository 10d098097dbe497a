#pragma once

#include <string_view>

namespace qf {

// The sentence of the store's page-not-found page (English-language stores).
inline constexpr std::string_view NotFoundText =
    "We\xE2\x80\x99re sorry. The Web address you entered is not a functioning page on our site.";

// The navigation bar's greeting to a signed-out visitor (English-language stores).
inline constexpr std::string_view SignedOutGreeting = "nav-progressive-content\">Hello, sign in";

// What the store answered with instead of the page the run opened, told by the page's own marks (forms,
// links and the store's error page addresses) rather than by its wording, which changes with the country.
enum class StorePage {
    Ordinary,   // a best-seller or product page, or anything not recognised below
    RobotCheck, // the robot check: a form sent to /errors/validateCaptcha, with or without a picture
    SignInPage, // the sign-in page: a form sent to /ap/signin
    SignedOut,  // a product page greeting a signed-out visitor, without the SiteStripe bar
    NotFound,   // the page-not-found page (the kitty or the dogs of the store)
};

// Robot check, sign-in page or page not found; Ordinary otherwise. For best-seller pages, and the first
// look at a product page while it loads.
StorePage recognise_store_page(std::string_view markup);

// As recognise_store_page, and a product page without the SiteStripe bar whose account link greets a
// signed-out visitor is SignedOut: the session ended, and without it the bar gives no short link.
StorePage recognise_product_page(std::string_view markup);

// Whether the store's account link in the navigation bar leads to signing in rather than to the account.
bool greets_signed_out_visitor(std::string_view markup);

// Whether the page holds the Associates SiteStripe bar (or the short link text area it reveals).
bool has_site_stripe(std::string_view markup);

// "robot check", "sign-in page", "signed out", "page not found", "ordinary page".
const char* store_page_name(StorePage page);

} // namespace qf
