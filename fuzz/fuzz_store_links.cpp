// A best-seller page's markup through the real HTML parser and the harvest's link rules: every link
// accepted is a descriptive product address of the store, free of the excluded pieces, and new.

#include "adapters/gumbo/gumbo_links.h"
#include "core/harvest/link_list.h"
#include "core/harvest/store_harvest.h"
#include "core/text/strings.h"
#include "support/fuzz_support.h"

#include <set>

namespace {

// The store host as the user may type it: the first byte of the input picks one.
constexpr std::string_view StoreHosts[] = {"www.amazon.com", "www.amazon.co.uk", "WWW.Amazon.COM", ""};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using qf::fuzz::require;
    if (size == 0) {
        return 0;
    }
    const std::string_view host = StoreHosts[data[0] % std::size(StoreHosts)];
    const std::string_view markup = qf::fuzz::as_text(data + 1, size - 1);

    const qf::GumboLinks parser;
    const std::vector<std::string> addresses = parser.anchor_addresses(markup);
    for (const auto& address : addresses) {
        // Relative addresses are reported behind "about:"; an absolute one starts with its scheme.
        require(address.find(':') != std::string::npos, "an address has a scheme or the about: mark");
        require(address.empty() || (address.back() != ' ' && address.back() != '\n'),
                "an address carries no trailing white space");
        // A relative address becomes one of the store's: "https://" and the store host come first (the host
        // as found in the link, in any case, for an advert redirect). The letters "about:" may still stand
        // further on, as the page's own path writes them or as the review anchor's removal joins them.
        if (address.starts_with("about:")) {
            const std::string link = qf::lower_ascii(qf::normalise_link(address, host));
            require(link.starts_with("https://" + qf::lower_ascii(host)), "a relative address became absolute");
        }
    }

    qf::LinkTable table;
    const auto accepted = qf::StoreHarvest::accept_links(parser, markup, host, table);
    require(accepted.size() <= addresses.size(), "no more links accepted than anchors");
    require(accepted.size() <= qf::LinkTable::Capacity, "the link table's capacity holds");
    require(accepted == table.links(), "the table holds exactly the accepted links, in order");

    std::set<std::string> seen;
    for (const auto& link : accepted) {
        require(link.size() > 65, "an accepted link is longer than 65 characters");
        require(qf::contains(link, "/dp/"), "an accepted link is a product page address");
        for (const std::string_view excluded : {"/product-reviews/", "/gp/", "?_encoding=", "/Best-Sellers-"}) {
            require(!qf::contains(link, excluded), "an accepted link holds none of the excluded pieces");
        }
        require(!qf::contains(link, "/ref="), "an accepted link is cut before its /ref= tail");
        require(!link.starts_with("about:"), "an accepted link does not keep the relative mark");
        require(seen.insert(link).second, "an accepted link is new");
        require(qf::is_product_link(link), "an accepted link passes the product link test");
    }

    // The same page harvested again into the same table adds nothing: every link is known by now.
    require(qf::StoreHarvest::accept_links(parser, markup, host, table).empty(), "a second harvest adds nothing");
    return 0;
}
