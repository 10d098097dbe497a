// The assembly of one page of five products into a 1 MB template: the five filling passes, the
// pictures copied and measured (QImageReader on real JPEG files), the post id and address tokens,
// the non-ASCII clean-up, the three import files written whole and renamed, and the XML check.
// Target: under 20 ms a page.

#include "adapters/iconv/iconv_text_decoder.h"
#include "adapters/qt/qt_picture_size.h"
#include "adapters/qt/qt_xml_check.h"
#include "adapters/qt/system_clock.h"
#include "core/assembly/page_assembler.h"
#include "core/files/line_file.h"
#include "core/ports/form.h"
#include "core/run/activity_log.h"
#include "core/run/session_state.h"

#include <QImage>
#include <QString>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>

namespace {

namespace fs = std::filesystem;

// The window as the assembly sees it: its default fields, a log that is only counted.
class QuietForm final : public qf::Form
{
public:
    // The transparent comparator of the map lets the name be looked up as it is, without a
    // temporary std::string for each read. A box that was never filled reads as an empty text, not
    // as an error.
    std::string text(qf::controls::TextBox box) const override
    {
        const auto found = m_texts.find(box.name);
        return found == m_texts.end() ? std::string() : found->second;
    }
    // Creates the entry or overwrites it. The form lives through all iterations of a run, so a
    // text set while one page is assembled is still there for the next.
    void set_text(qf::controls::TextBox box, const std::string& value) override
    {
        m_texts[std::string(box.name)] = value;
    }
    // Every toggle reads as on, whatever set_checked was given, so code that asks for an option
    // always takes its "on" branch here.
    bool checked(qf::controls::Toggle) const override { return true; }
    void set_checked(qf::controls::Toggle, bool) override {}
    void set_enabled(qf::controls::CommandButton, bool) override {}
    bool is_enabled(qf::controls::CommandButton) const override { return true; }
    void lock_all_buttons() override {}
    void unlock_all_buttons() override {}
    void set_continue_highlight(bool) override {}
    void set_panes_visible(bool) override {}
    // The text is dropped, so the log adds no drawing or storing to the measured time; putting the
    // line together is still part of it.
    void log_append(const std::string&) override { ++m_log_lines; }
    void log_clear() override {}
    void log_set_top_index(int) override {}
    // Returns at once: a fixed wait asked for through the form costs nothing in the figures.
    void delay(int) override {}
    void do_events() override {}
    void message_box(const std::string&) override {}
    bool ask_yes_no(const std::string&) override { return true; }
    void set_timer1_enabled(bool) override {}
    void set_timer1_handler(std::function<void()>) override {}
    // A reference to the one member, so a flag changed by the caller stays changed for later
    // calls.
    qf::FormFlags& flags() override { return m_flags; }
    void request_quit() override {}

private:
    std::map<std::string, std::string, std::less<>> m_texts{
        {std::string(qf::controls::PriceLinkText.name), "Check price here"},
        {std::string(qf::controls::SmallImageHeight.name), "135"},
        {std::string(qf::controls::BigImageHeight.name), "300"},
        {std::string(qf::controls::WebsiteDomain.name), "https://www.example.com"},
        {std::string(qf::controls::WebsiteImagesFolder.name), "https://www.example.com/wp-content/uploads/2024/04/"},
    };
    qf::FormFlags m_flags;
    long m_log_lines = 0;
};

// A WXR file of about `bytes` bytes: the review page's item with all its tokens, then long articles
// of filler paragraphs in further items, as a template that carries a site's older pages would.
std::string large_template(std::size_t bytes)
{
    // All tokens of the template stand in this first item; the filler items further down hold
    // none, so they only add length to be searched and copied.
    std::string page = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<rss version=\"2.0\" "
                       "xmlns:content=\"http://purl.org/rss/1.0/modules/content/\" "
                       "xmlns:wp=\"http://wordpress.org/export/1.2/\">\r\n<channel>\r\n<title>Reviews</title>\r\n"
                       "<item>\r\n<title><![CDATA[H1-title.]]></title>\r\n<link><![CDATA[**LINKTITLE**/]]></link>\r\n"
                       "<content:encoded><![CDATA[<p>H1-paragraph</p>\r\n";
    // The tokens count the products from 1 to 5, while the keys that write_page_inputs writes
    // count them from 0 to 4.
    for (int k = 1; k <= 5; ++k) {
        const std::string n = std::to_string(k);
        page += "<h3>" + n + ". product-" + n + "-title</h3>\r\n<p><a href=\"product-" + n +
                "-link\"><img src=\"image-" + n + "-big\" width=\"ww522-" + n + "\" height=\"hh260-" + n +
                "\" /></a></p>\r\n<p>product-" + n + "-make: Best-summary-" + n + "</p>\r\n<p>product-" + n +
                "-summary</p>\r\n<p><a href=\"product-" + n + "-link\"><img src=\"image-" + n +
                "-small\" width=\"ww300-" + n + "\" height=\"hh169-" + n + "\" />product-" + n +
                "-click-text</a></p>\r\n";
    }
    page += "<h2>H-2-title.</h2>\r\n<p>paragraph-1</p>\r\n<h2>H-3-title.</h2>\r\n<p>paragraph-2</p>\r\n"
            "<h2>Questions</h2>\r\nAnswer-1\r\n]]></content:encoded>\r\n<wp:post_id>**CHANGEPOSTID**</wp:post_id>\r\n"
            "<wp:post_name><![CDATA[**LINK-TITLE-ONLY**]]></wp:post_name>\r\n<wp:status>draft</wp:status>\r\n"
            "<wp:post_type>post</wp:post_type>\r\n</item>\r\n";
    // The size is tested before a whole item is added, so the result runs past `bytes` by up to
    // one item and the closing tags. An item is about 6.7 KB, which makes some 155 of them for 1
    // MB; a `bytes` below the first item's length adds none.
    for (int older = 0; page.size() < bytes; ++older) {
        page += "<item>\r\n<title>Older review " + std::to_string(older) + "</title>\r\n<content:encoded><![CDATA[";
        for (int paragraph = 0; paragraph < 40; ++paragraph) {
            page += "<p>Picking a portable speaker comes down to battery life, water resistance and the way it "
                    "sounds outdoors; we listened to every one of them on a windy balcony.</p>\r\n";
        }
        // Ids run from 100 upwards, so no two filler items share one.
        page += "]]></content:encoded>\r\n<wp:post_id>" + std::to_string(100 + older) + "</wp:post_id>\r\n</item>\r\n";
    }
    // Closes the channel and the root element, without which the page would not be well-formed
    // XML.
    return page + "</channel>\r\n</rss>\r\n";
}

// The folder must exist already, since QImage::save creates none.
void write_page_inputs(const fs::path& page_folder)
{
    // One key=value entry a line, each followed by a blank line. The doubled backslash leaves a
    // backslash and an "n" in the file, so a value with a line break still takes a single line.
    std::vector<std::string> output = {
        "H1-title=Best Portable Bluetooth Speakers Tested",
        "",
        "H1-paragraph=We spent weeks with the speakers.\\nHere is what we found.</p><p>Second paragraph.",
        "",
        "H-2-title.=What to Look For",
        "",
        "paragraph-1=Battery, sound & size.",
        "",
        "H-3-title.=How We Test",
        "",
        "paragraph-2=Outdoors, indoors and in the shower.",
        "",
        "misc-summary=Q: Waterproof? A: Most are.",
        ""};
    std::vector<std::string> details;
    for (int i = 0; i < 5; ++i) {
        const std::string n = std::to_string(i);
        output.insert(output.end(),
                      {"pshortreview" + n + "=A loud little speaker with a long battery life.\\nGood.", "",
                       "pshorttitle" + n + "=Speaker " + n, "", "ponelinebestfor" + n + "=Best for parties", ""});
        details.insert(details.end(),
                       {"patitle" + n + "=Portable-Speaker-" + n, "pdtitle" + n + "=Portable Speaker " + n,
                        "palinky" + n + "=https://amzn.to/x" + n});
        // The width stays 500 while the heights run 400, 440, 480, 520 and 560, so each picture
        // has proportions of its own and a mix-up between them would change the sizes worked out.
        QImage picture(500, 400 + 40 * i, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        picture.save(QString::fromStdString((page_folder / ("image-" + n + ".jpg")).string()), "JPEG");
    }
    qf::write_lines(page_folder / "a-output.txt", output);
    qf::write_lines(page_folder / "details.txt", details);
}

void BM_AssembleFiveProductPage(benchmark::State& state)
{
    // mkdtemp replaces the six X's in the string's own buffer, hence the non-const data(). The
    // path may be read from folder_name only after the call.
    std::string folder_name = (fs::temp_directory_path() / "quillforge-bench-XXXXXX").string();
    if (::mkdtemp(folder_name.data()) == nullptr) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const fs::path app = folder_name;
    const fs::path page_folder = app / "page-1";
    const fs::path final_folder = app / "final-output-folder";
    qf::make_folder(page_folder);
    qf::make_folder(final_folder);
    const std::string page_template = large_template(1 << 20);
    qf::write_file_atomic(app / "template-1.xml", page_template);
    write_page_inputs(page_folder);

    QuietForm form;
    qf::ActivityLog log(form);
    qf::SessionState session{app};
    const qf::SystemClock clock;
    const qf::QtPictureSize pictures;
    const qf::QtXmlCheck xml_check;
    const qf::IconvTextDecoder decoder;
    qf::PageAssembler assembler(qf::PageAssemblyParts{form, log, clock, session, pictures, xml_check, decoder});

    // Google Benchmark may call this function several times with different iteration counts; each
    // call has a new folder and counts its pages from 1 again.
    int page = 0;
    for (auto _ : state) {
        ++page;
        assembler.fill_page_template(page_folder);
        assembler.place_pictures(page_folder, final_folder);
        assembler.finish_page(page, page_folder, final_folder);
        // Deleting the results is kept out of the measured time. The clock has to run again before
        // the loop goes round.
        state.PauseTiming();
        // Every page starts a run of its own: the master file stays one page long.
        fs::remove(final_folder / "amasterwebpage_to_load.xml");
        // The page number is part of this name, awebpage_to_load-3.xml for the third iteration, so
        // without the removal one more such file would pile up with each page.
        fs::remove(final_folder / ("awebpage_to_load-" + std::to_string(page) + ".xml"));
        state.ResumeTiming();
    }
    state.counters["template_bytes"] = static_cast<double>(page_template.size());
    std::error_code ignored;
    // The overload with an error code does not throw, so a folder that can't be removed does not
    // spoil a finished measurement.
    fs::remove_all(app, ignored);
}
BENCHMARK(BM_AssembleFiveProductPage)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
