/*
 * Builds a catalogue of invented products with drawn pictures and serves it, together with a chat
 * page, a completion API and a maker's site, from the one server inside FixtureStore. The
 * constructor makes the catalogue first and then registers the routes. The route handlers run on
 * the server's threads and record page numbers and prompts under m_mutex, which the getters lock
 * to return copies. Separately, lay_out_app_folder prepares a program folder whose addresses.txt
 * points back at this server.
 */
#include "support/fixture_site.h"

#include "core/files/line_file.h"
#include "core/text/strings.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <stdexcept>
#include <thread>

namespace qf::test {

namespace fs = std::filesystem;

namespace {

using Product = FixtureStore::Product;

// Both the drawing and FixtureSite::picture_size use this formula, so a test can compare a
// measured size with the expected one. Index 10 gives 300 + 37 * 1 = 337 by 200 + 23 * 3 = 269. As
// 9 and 7 share no factor, a pair of sizes comes back only after 63 pictures.
std::pair<int, int> size_of_picture(std::size_t index)
{
    return {300 + 37 * static_cast<int>(index % 9), 200 + 23 * static_cast<int>(index % 7)};
}

// A real JPEG, so that the picture sizing measures something.
std::string jpeg_picture(std::size_t index)
{
    const auto [width, height] = size_of_picture(index);
    // A speaker on a white ground, as the store photographs its products: a coloured body, two drivers.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        // The painter lives in a block of its own so that it has finished with the image before
        // the image is saved.
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF body(width * 0.12, height * 0.18, width * 0.76, height * 0.64);
        painter.setPen(Qt::NoPen);
        // The remainder keeps the hue within 0 to 359: index 8 gives 376 and so hue 16.
        painter.setBrush(QColor::fromHsv(static_cast<int>(index * 47 % 360), 160, 200));
        painter.drawRoundedRect(body, height * 0.16, height * 0.16);
        const double radius = body.height() * 0.32;
        // The two centres lie at 30 and 70 percent of the body's width. At index 0 the body is 228
        // by 128, so they are about 91 pixels apart with a radius of about 41.
        for (const double x : {0.3, 0.7}) {
            const QPointF centre(body.left() + body.width() * x, body.center().y());
            painter.setBrush(QColor(45, 45, 50));
            painter.drawEllipse(centre, radius, radius);
            painter.setBrush(QColor(95, 95, 105));
            painter.drawEllipse(centre, radius * 0.45, radius * 0.45);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "JPG", 80)) {
        throw std::runtime_error("the JPEG writer of Qt is missing");
    }
    return bytes.toStdString();
}

// Written with hyphens for use in link paths; the titles replace them with blanks. The catalogue
// picks by i % 5, so that number must follow the length of this list.
const char* const Kinds[] = {"Portable-Bluetooth-Speaker", "Waterproof-Shower-Speaker", "Smart-Home-Speaker",
                             "Outdoor-Party-Speaker", "Mini-Travel-Speaker"};

std::vector<Product> catalogue(const FixtureSiteOptions& options)
{
    std::vector<Product> products;
    const int count = options.best_seller_pages * options.products_per_page;
    for (int i = 0; i < count; ++i) {
        // Pads to two digits: i = 0 gives "01" and i = 9 gives "10". From the hundredth product on
        // the number has three digits, and the product id below grows to eleven characters.
        const std::string number = (i < 9 ? "0" : "") + std::to_string(i + 1);
        const std::string kind = Kinds[i % 5];
        Product product;
        // Long descriptive paths, as the store's are: the harvest drops links of 65 characters or fewer.
        product.name = kind + "-Model-" + number + "-With-Deep-Bass-And-Long-Battery";
        // Ten characters, as the store's product numbers have.
        product.id = "B0CXR" + number + "7KQ";
        // The first product becomes "Portable Bluetooth Speaker Model 01, Black".
        product.title = replace_all(kind, "-", " ") + " Model " + number + ", Black";
        if (options.product_title) {
            product.title = options.product_title(static_cast<std::size_t>(i), product.title);
        }
        product.picture = jpeg_picture(static_cast<std::size_t>(i));
        // The list may be shorter than the catalogue; products past its end keep an unset saved
        // page.
        if (static_cast<std::size_t>(i) < options.saved_product_pages.size()) {
            product.saved_page = options.saved_product_pages[static_cast<std::size_t>(i)];
        }
        if (options.large_pictures) {
            // Indexes past the catalogue give a drawing unlike the product's own. With nine
            // products, product 0 takes picture 9, which is 300 by 246 instead of 300 by 200 and
            // has another hue.
            product.large_picture = jpeg_picture(static_cast<std::size_t>(i + count));
        }
        products.push_back(std::move(product));
    }
    return products;
}

// The JSON string value that follows `"name":` in `body`, unescaped; empty when absent.
std::string json_string_member(const std::string& body, const std::string& name)
{
    // Matches only compact JSON: a blank after the colon means not found. The first match in the
    // body wins, at whatever depth it stands.
    const std::string start = "\"" + name + "\":\"";
    std::size_t at = body.find(start);
    if (at == std::string::npos) {
        return {};
    }
    std::string value;
    for (at += start.size(); at < body.size() && body[at] != '"'; ++at) {
        // Ordinary characters are copied, and so is a backslash that ends the body, since there is
        // nothing after it to unescape.
        if (body[at] != '\\' || at + 1 >= body.size()) {
            value += body[at];
            continue;
        }
        const char escaped = body[++at];
        switch (escaped) {
        case 'n':
            value += '\n';
            break;
        case 'r':
            value += '\r';
            break;
        case 't':
            value += '\t';
            break;
        case 'u':
            value += '?';
            at += 4;
            break; // only ASCII prompts are expected
        // Covers the quote, the backslash and the slash, which stand for themselves once the
        // backslash is dropped.
        default:
            value += escaped;
        }
    }
    return value;
}

// Escapes just what json_string_member turns back by name, plus quote and backslash. Other bytes,
// UTF-8 included, pass unchanged, so an answer should hold no further control characters.
std::string json_escaped(const std::string& text)
{
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '"':
            escaped += "\\\"";
            break;
        case '\\':
            escaped += "\\\\";
            break;
        case '\n':
            escaped += "\\n";
            break;
        case '\r':
            escaped += "\\r";
            break;
        case '\t':
            escaped += "\\t";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// The service's answer layout: pretty-printed, the text after two line breaks.
std::string completion_body(const std::string& answer)
{
    // The line breaks before the answer are already JSON escapes, so only the answer itself goes
    // through json_escaped. The token counts are constants and do not follow the answer's length.
    return "{\n  \"id\": \"cmpl-fixture\",\n  \"object\": \"text_completion\",\n  \"created\": 1701100000,\n"
           "  \"model\": \"gpt-3.5-turbo-instruct\",\n  \"choices\": [\n    {\n      \"text\": \"\\n\\n" +
           json_escaped(answer) +
           "\",\n      \"index\": 0,\n      \"logprobs\": null,\n      \"finish_reason\": \"stop\"\n    }\n  ],\n"
           "  \"usage\": {\n    \"prompt_tokens\": 12,\n    \"completion_tokens\": 40,\n    \"total_tokens\": 52\n"
           "  }\n}\n";
}

// A chat completions answer in the shape OpenAI's service gives, pretty-printed.
std::string chat_completion_body(const std::string& answer)
{
    // Here the text sits in message.content and has no leading line breaks, unlike in the plain
    // completion.
    return "{\n  \"id\": \"chatcmpl-fixture\",\n  \"object\": \"chat.completion\",\n  \"created\": 1701100000,\n"
           "  \"model\": \"gpt-4o-mini-2024-07-18\",\n  \"choices\": [\n    {\n      \"index\": 0,\n"
           "      \"message\": {\n        \"role\": \"assistant\",\n        \"content\": \"" +
           json_escaped(answer) +
           "\"\n      },\n      \"logprobs\": null,\n      \"finish_reason\": \"stop\"\n    }\n  ],\n"
           "  \"usage\": {\n    \"prompt_tokens\": 12,\n    \"completion_tokens\": 40,\n    \"total_tokens\": 52\n"
           "  }\n}\n";
}

} // namespace

// The catalogue has to read m_options, because the parameter has already been moved from. This
// relies on m_options being declared before m_store. The handlers registered below capture this
// object's address, so it must stay where it was built.
FixtureSite::FixtureSite(FixtureSiteOptions options)
    : m_options(std::move(options)), m_store(catalogue(m_options), m_options.store_host_name)
{
    serve_best_sellers();
    serve_chat();
    serve_completions();
    serve_maker();
}

fs::path FixtureSite::shipped_data_folder()
{
    return fs::path(QUILLFORGE_SHIPPED_DATA);
}

bool FixtureSite::lay_out_app_folder(const fs::path& app_folder) const
{
    std::error_code error;
    // Creates the program folder on the way; folders that already exist are no error.
    fs::create_directories(app_folder / "products", error);
    if (error) {
        return false;
    }
    // Only the top level is copied, as subfolders are neither regular files nor entered. Iterating
    // over a missing data folder throws instead of returning false.
    for (const auto& entry : fs::directory_iterator(shipped_data_folder())) {
        if (entry.is_regular_file()) {
            fs::copy_file(entry.path(), app_folder / entry.path().filename(), fs::copy_options::overwrite_existing,
                          error);
            if (error) {
                return false;
            }
        }
    }
    // Has to come after the copying, or a shipped addresses.txt would overwrite the one that
    // points at this site.
    return write_addresses(app_folder);
}

Addresses FixtureSite::addresses() const
{
    // Uses loopback addresses even when the store has a host name, so these services are reachable
    // without a browser that maps the name.
    Addresses a;
    a.set("chat-app-address", chat_address());
    a.set("product-image-host", m_store.loopback_url(""));
    a.set("completion-api-host", m_store.loopback_url(""));
    a.set("maker-home-page", m_store.loopback_url("/maker/"));
    a.set("maker-home-marker", MakerMarker);
    a.set("version-endpoint", m_store.loopback_url("/maker/version"));
    a.set("help-page", m_store.loopback_url("/maker/help"));
    a.set("contact-page", m_store.loopback_url("/maker/contact"));
    return a;
}

bool FixtureSite::write_addresses(const fs::path& app_folder) const
{
    const Addresses a = addresses();
    std::vector<std::string> lines;
    // These keys repeat those set in addresses(); a new one must be added in both places to reach
    // the file.
    for (const char* key : {"chat-app-address", "product-image-host", "completion-api-host", "maker-home-page",
                            "maker-home-marker", "version-endpoint", "help-page", "contact-page"}) {
        lines.push_back(std::string(key) + "=" + a.value(key));
    }
    return write_lines(app_folder / "addresses.txt", lines);
}

std::string FixtureSite::best_seller_address() const
{
    return m_store.url("/gp/bestsellers/electronics?ie=UTF8");
}

std::pair<int, int> FixtureSite::picture_size(std::size_t index) const
{
    return size_of_picture(index);
}

std::vector<std::string> FixtureSite::completion_prompts() const
{
    // The copy is made while the lock is held, so a test may call this while requests are still
    // arriving.
    std::lock_guard lock(m_mutex);
    return m_prompts;
}

std::vector<int> FixtureSite::best_seller_requests() const
{
    std::lock_guard lock(m_mutex);
    return m_page_requests;
}

void FixtureSite::serve_best_sellers()
{
    m_store.server().server().Get(
        "/gp/bestsellers/electronics", [this](const httplib::Request& request, httplib::Response& response) {
            // Without a page parameter the request counts as page 1. Text that is no number
            // becomes 0 through atoi.
            int page = 1;
            if (request.has_param("page")) {
                page = std::atoi(request.get_param_value("page").c_str());
            }
            {
                std::lock_guard lock(m_mutex);
                m_page_requests.push_back(page);
            }
            std::string html;
            if (m_options.store_signed_in) {
                const auto per_page = static_cast<std::size_t>(m_options.products_per_page);
                // Page 2 with three products per page starts at index 3. Pages below 1 are handled
                // apart, since page - 1 would be negative and turn into a huge unsigned index.
                html = page < 1 ? m_store.best_seller_page(0, 0)
                                : m_store.best_seller_page(static_cast<std::size_t>(page - 1) * per_page, per_page);
            } else {
                // Signed out, any page number gets this greeting and an empty list, though the
                // request has been recorded.
                html = "<div id=\"nav\"><span class=\"nav-line-1 nav-progressive-content\">Hello, sign in</span>"
                       "</div><ol></ol>";
            }
            response.set_content(html, "text/html; charset=utf-8");
        });
}

void FixtureSite::serve_chat()
{
    std::string page = read_file(fs::path(QUILLFORGE_FIXTURES) / "chat" / "app.html").value_or("");
    const std::string interval = "}, 250);";
    // A missing fixture file reads as empty and so stops here too. Without this check a changed
    // script would silently ignore chat_word_interval_ms.
    if (!contains(page, interval)) {
        throw std::runtime_error("the chat application fixture no longer paces its words as expected");
    }
    page = replace_all(page, interval, "}, " + std::to_string(m_options.chat_word_interval_ms) + ");");
    page = replace_all(page, "MODE", "answer");
    // Filled in last, so a notice that happens to contain the word MODE is left as the test wrote
    // it.
    page = replace_all(page, "NOTICE", m_options.chat_notice);
    m_store.server().page("/chat/", page);
}

void FixtureSite::serve_completions()
{
    for (const bool chat : {false, true}) {
        // Both endpoints share this handler and its counters. The flag is captured by value
        // because the loop variable is gone by the time a request arrives.
        m_store.server().server().Post(
            chat ? "/v1/chat/completions" : "/v1/completions",
            [this, chat](const httplib::Request& request, httplib::Response& response) {
                // For a chat request this is the first "content" string in the body, so a message
                // placed before the prompt would be taken instead.
                const std::string prompt = json_string_member(request.body, chat ? "content" : "prompt");
                {
                    std::lock_guard lock(m_mutex);
                    // Checking and counting under one lock keeps the number of refusals exact when
                    // requests come in parallel. With busy_answers = 2, the first two requests get
                    // 429 and the third is recorded and answered.
                    if (m_busy_answered < m_options.busy_answers) {
                        ++m_busy_answered;
                        response.status = 429;
                        response.set_header("Retry-After", "1");
                        response.set_content("{\"error\":{\"message\":\"Rate limit reached\"}}", "application/json");
                        return;
                    }
                    m_prompts.push_back(prompt);
                }
                // Waits without the lock, so other requests and the getters are not held up. The
                // prompt is already recorded, so a test can see it while the answer is pending.
                if (m_options.completion_delay.count() > 0) {
                    std::this_thread::sleep_for(m_options.completion_delay);
                }
                // The test's function also runs without the lock, so it may call
                // completion_prompts() without a deadlock. It must cope with parallel calls.
                const std::string answer =
                    m_options.completion_answer ? m_options.completion_answer(prompt) : "Answer to: " + prompt;
                response.set_content(chat ? chat_completion_body(answer) : completion_body(answer), "application/json");
            });
    }
}

void FixtureSite::serve_maker()
{
    // The marker opens the title attribute and leaves it open; the text after it closes the quote,
    // giving title="Quillforge home".
    m_store.server().page("/maker/", std::string("<html><body><a href=\"/\" ") + MakerMarker +
                                         " home\">Quillforge</a></body></html>");
    m_store.server().page("/maker/help", "<html><body><h1>How to use Quillforge</h1></body></html>");
    m_store.server().page("/maker/contact", "<html><body><h1>Report a bug</h1></body></html>");
    // The default gives "hello main version-1048+", the dotless form of ProgramVersion. The text
    // is fixed when the route is registered.
    const std::string version = "hello main version-" + m_options.offered_version + "+";
    m_store.server().server().Get("/maker/version", [version](const httplib::Request&, httplib::Response& response) {
        response.set_content(version, "text/plain");
    });
}

} // namespace qf::test
