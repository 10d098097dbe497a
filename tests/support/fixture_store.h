#pragma once

#include "core/text/strings.h"
#include "support/loopback_server.h"

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace qf::test {

// A store on loopback: a best-seller page, product pages with a SiteStripe bar whose link button
// reveals the short link by script, the page-not-found page, an excluded product, and pictures.
// Product links are absolute (http://127.0.0.1:PORT/..., or the host name given) with long descriptive paths.
class FixtureStore
{
public:
    struct Product
    {
        std::string name; // the descriptive path, e.g. "Wireless-Bluetooth-Headphones-Over-Ear-Black"
        std::string id;
        std::string title;   // the page's title text
        std::string picture; // the picture's bytes
        enum class Kind { Normal, NoSiteStripe, NotFound, Excluded } kind = Kind::Normal;
        std::string large_picture = {}; // the large picture's bytes (data-old-hires), when the page offers one
        std::string brand = "Acme";     // the brand line shows "Brand: " and this
        // A page of the real store saved whole: served instead of the made-up page, with the SiteStripe bar
        // (its text area shown at once) put first into its body. Its own scripts do not run and nothing it
        // names outside the loopback server is fetched.
        std::string saved_page = {};
    };

    // `host_name`: the host the store's pages name in their links and addresses (such as "www.amazon.com"),
    // for a browser that maps it to this server; empty: 127.0.0.1:PORT. Pictures are served from the
    // loopback address either way, as the store serves them from a host of their own.
    explicit FixtureStore(std::vector<Product> products, std::string host_name = {})
        : m_products(std::move(products)), m_host_name(std::move(host_name))
    {
        for (std::size_t i = 0; i < m_products.size(); ++i) {
            serve(m_products[i], i);
        }
        m_server.page("/bestseller", best_seller_page());
        // A signed-out store page for the login check.
        m_server.page("/signed-out", "<div><span class=\"nav-line-1 nav-progressive-content\">Hello, sign in</span>"
                                     "</div>");
    }

    LoopbackServer& server() { return m_server; }
    // The store's host as its pages name it: the host name given, else 127.0.0.1:PORT.
    std::string host() const { return m_host_name.empty() ? loopback_host() : m_host_name; }
    std::string url(const std::string& path) const
    {
        return m_host_name.empty() ? m_server.url(path) : "http://" + m_host_name + path;
    }
    // Where the server listens: 127.0.0.1:PORT, and an address there.
    std::string loopback_host() const { return m_server.url("").substr(7); }
    std::string loopback_url(const std::string& path) const { return m_server.url(path); }
    std::string link(const Product& product) const { return url("/" + product.name + "/dp/" + product.id); }
    std::string short_link(const Product& product) const { return "https://amzn.to/" + product.id; }
    const std::vector<Product>& products() const { return m_products; }

    std::string best_seller_page() const { return best_seller_page(0, m_products.size()); }

    // A best-seller page that lists `count` products from the `first` on (fewer at the catalogue's end).
    std::string best_seller_page(std::size_t first, std::size_t count) const
    {
        std::string page = "<div id=\"nav\"><span class=\"nav-line-1 nav-progressive-content\">Hello, Ann</span>"
                           "<a href=\"" +
                           url("/gp/css/homepage.html?ref_=nav_youraccount_btn") +
                           "\">Account</a>"
                           "<a href=\"" +
                           url("/Best-Sellers-Electronics/zgbs/electronics/ref=zg_bs_nav") +
                           "\">Best Sellers</a></div><ol>";
        for (std::size_t i = first; i < m_products.size() && i < first + count; ++i) {
            const Product& product = m_products[i];
            page += "<li><a href=\"" + link(product) + "/ref=zg_bs_1\">" + product.title + "</a><a href=\"" +
                    link(product) + "/ref=zg_bs_1#customerReviews\">4.5 stars</a></li>";
        }
        return page + "</ol>";
    }

    // A product page as the store's pages of 2017 to 2021 are: the title element in the head (so not in
    // the body the reader gets), the visible title, the brand line, feature bullets and a details table in
    // the body, the SiteStripe bar whose "Text" button reveals the short link, the picture block.
    std::string product_page(const Product& product, std::size_t index) const
    {
        // The bar's link button is the first element of class a-declarative; a click on it shows the
        // text area with the short link.
        const std::string stripe =
            "<div id=\"amzn-ss-wrap\"><span class=\"a-declarative\" onclick=\"document.getElementById("
            "'amzn-ss-text-popover').innerHTML = '<textarea class=&quot;amzn-ss-text-shortlink-textarea&quot;>" +
            short_link(product) +
            "</textarea>';\"><a href=\"#\">Text</a></span><div id=\"amzn-ss-text-popover\">"
            "</div></div>";
        return "<!doctype html><html><head><title>Amazon.com: " + product.title +
               " : Electronics</title></head><body>" +
               (product.kind == Product::Kind::NoSiteStripe ? std::string() : stripe) +
               "<div id=\"centerCol\"><h1 id=\"title\"><span id=\"productTitle\" class=\"a-size-large\">\n  " +
               product.title + "\n  </span></h1><a id=\"bylineInfo\" href=\"/stores/Brand\">Brand: " + product.brand +
               "</a><span id=\"acrCustomerReviewText\">1,234 ratings</span><span class=\"a-price\">$49.99</span>"
               "<div id=\"feature-bullets\"><ul><li><span class=\"a-list-item\">" +
               product.name.substr(0, product.name.find('-')) +
               " bullet: 30 hours of battery</span></li><li class=\"aok-hidden\"><span class=\"a-list-item\">Hidden"
               "</span></li></ul></div><div id=\"prodDetails\">"
               "<table><tr><th>Colour</th><td>Black " +
               product.id +
               "</td></tr><tr><th>Customer Reviews</th><td><i class=\"a-icon a-icon-star\"></i>4.5 out of 5 stars"
               "</td></tr></table></div></div>"
               "<p>Product description of a fine product, long enough to be painted.</p>"
               "<img src=\"" +
               loopback_url("/images/G/logo.png") +
               "\"><div id=\"imgTagWrapperId\" class=\"imgTagWrapper "
               "aui-da-main-image-click\"><img id=\"landingImage\" src=\"" +
               loopback_url("/images/I/" + std::to_string(index) + ".jpg") + "\"" +
               (product.large_picture.empty()
                    ? std::string()
                    : " data-old-hires=\"" + loopback_url("/images/I/" + std::to_string(index) + "-large.jpg") + "\"") +
               "></div></body></html>";
    }

private:
    void serve(const Product& product, std::size_t index)
    {
        const std::string path = "/" + product.name + "/dp/" + product.id;
        switch (product.kind) {
        case Product::Kind::NotFound:
            // The store's page-not-found page, slow to finish: the run sees it while it loads.
            slow_page(path, "<div><a href=\"/ref=cs_404_logo\"><img alt=\"Amazon\"></a><b>Looking for something?"
                            "</b><br>We\xE2\x80\x99re sorry. The Web address you entered is not a functioning page "
                            "on our site.</div>");
            break;
        case Product::Kind::Excluded:
            slow_page(path, "<div id=\"amzn-ss-wrap\"><div class=\"amzn-ss-error\" style=\"display: block;\">This "
                            "product is one of the Amazon Associates Program Excluded Products. We do not support "
                            "direct linking to this product. Please direct customers to another product or the "
                            "category for this product instead.</div></div>");
            break;
        default:
            if (product.saved_page.empty()) {
                m_server.page(path, product_page(product, index));
            } else {
                serve_saved_page(path, product);
            }
        }
        const std::string picture = product.picture;
        m_server.server().Get("/images/I/" + std::to_string(index) + ".jpg",
                              [picture](const httplib::Request&, httplib::Response& response) {
                                  response.set_content(picture, "image/jpeg");
                              });
        const std::string large = product.large_picture;
        m_server.server().Get("/images/I/" + std::to_string(index) + "-large.jpg",
                              [large](const httplib::Request&, httplib::Response& response) {
                                  response.set_content(large, "image/jpeg");
                              });
    }

    void serve_saved_page(const std::string& path, const Product& product)
    {
        std::string page = product.saved_page;
        // Every address of the page leads to the loopback server, where nothing answers.
        const std::string nowhere = loopback_url("/external/");
        for (const char* scheme : {"https://", "http://"}) {
            page = replace_all(std::move(page), scheme, nowhere);
        }
        page = replace_all(std::move(page), "=\"//", "=\"/external/");
        page = replace_all(std::move(page), "='//", "='/external/");
        // The page's own scripts stay in its markup (the reader looks into some) but do not run.
        page = replace_all(std::move(page), "<script", "<script type=\"text/plain\"");
        const std::string bar = "<div id=\"amzn-ss-wrap\"><span class=\"a-declarative\"><a href=\"#\">Text</a></span>"
                                "<textarea class=\"amzn-ss-text-shortlink-textarea\">" +
                                short_link(product) + "</textarea></div>";
        const auto body = page.find("<body");
        const auto open_end = body == std::string::npos ? std::string::npos : page.find('>', body);
        page.insert(open_end == std::string::npos ? 0 : open_end + 1, bar);
        m_server.server().Get(path, [page](const httplib::Request&, httplib::Response& response) {
            // Nothing is fetched from elsewhere, not even a name looked up; the program's own scripts run.
            response.set_header("Content-Security-Policy", "default-src 'self' 'unsafe-inline' 'unsafe-eval'");
            response.set_header("X-DNS-Prefetch-Control", "off");
            response.set_content(page, "text/html; charset=utf-8");
        });
    }

    // A page whose markup is all there at once while the page itself goes on loading for two more
    // seconds, held by a picture that is slow to come: so a store's page looks while its pictures load.
    void slow_page(const std::string& path, const std::string& html)
    {
        const std::string picture = "/images/slow" + path + ".png";
        m_server.page(path, "<html><body>" + html + "<img src=\"" + picture + "\"></body></html>");
        m_server.server().Get(picture, [](const httplib::Request&, httplib::Response& response) {
            std::this_thread::sleep_for(std::chrono::seconds(2));
            response.set_content("", "image/png");
        });
    }

    std::vector<Product> m_products;
    std::string m_host_name;
    LoopbackServer m_server;
};

} // namespace qf::test
