#include "core/assembly/page_assembler.h"

#include "core/assembly/import_files.h"
#include "core/assembly/pictures.h"
#include "core/assembly/pros_cons.h"
#include "core/claims/page_claims.h"
#include "core/files/line_file.h"
#include "core/files/product_facts.h"
#include "core/files/unfinished_page.h"
#include "core/files/working_files.h"
#include "core/files/write_failure.h"
#include "core/ports/clock.h"
#include "core/ports/form.h"
#include "core/ports/xml_check.h"
#include "core/run/activity_log.h"
#include "core/run/session_state.h"
#include "core/text/html_text.h"
#include "core/text/number.h"
#include "core/text/strings.h"

#include <array>
#include <optional>
#include <system_error>
#include <vector>

namespace qf {

namespace fs = std::filesystem;

namespace {

using files::ProductSlots;

// Which of the five products the details file holds: a product is on the page when any line of the
// file carries one of its keys.
std::array<bool, ProductSlots> products_on_page(const std::vector<std::string>& details_lines)
{
    std::array<bool, ProductSlots> on_page{};
    for (const auto& line : details_lines) {
        for (int i = 0; i < ProductSlots; ++i) {
            const std::string n = std::to_string(i) + "=";
            on_page[i] = on_page[i] || holds_key(line, "patitle" + n) || holds_key(line, "dtitle" + n) ||
                         holds_key(line, "alinky" + n);
        }
    }
    return on_page;
}

// The facts table's rows of a page: each product's shortened title (else its visible title) and short link,
// from the page's files as the passes read them (the first line of a key counts).
std::array<ProductFactsRow, ProductSlots> page_facts_rows(const fs::path& page_folder,
                                                          const std::vector<std::string>& output_lines,
                                                          const std::vector<std::string>& details_lines)
{
    const PageFacts facts = read_product_facts(page_folder);
    std::array<ProductFactsRow, ProductSlots> rows;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const std::string n = std::to_string(i);
        const ProductFacts& own = facts[i];
        if (own.empty()) {
            continue;
        }
        ProductFactsRow& row = rows[i];
        // The reply on one line: the completion API's escaped line breaks are blanks in a table's cell.
        row.name = std::string(
            trim_blanks(replace_all(strip_div_join(first_value(output_lines, "pshorttitle" + n + "=")), "\\n", " ")));
        if (row.name.empty()) {
            row.name = own.title;
        }
        row.link = first_value(details_lines, "palinky" + n + "=");
        row.brand = own.brand;
        row.details = own.details;
    }
    return rows;
}

// The reply stored under `key` in a-output.txt: the key's first line and the lines that run on after it up
// to the entry's empty line; nullopt when no line starts with the key.
std::optional<std::string> entry_reply(const std::vector<std::string>& lines, const std::string& key)
{
    for (std::size_t at = 0; at < lines.size(); ++at) {
        if (lines[at].rfind(key, 0) != 0) {
            continue;
        }
        std::string reply = lines[at].substr(key.size());
        for (std::size_t next = at + 1; next < lines.size() && !lines[next].empty(); ++next) {
            reply += "\n" + lines[next];
        }
        return reply;
    }
    return std::nullopt;
}

} // namespace

PageAssembler::PageAssembler(PageAssemblyParts parts)
    : m(parts), m_template_file(parts.session.app_folder / files::PageTemplate),
      m_used_post_ids_file(parts.session.app_folder / files::UsedPostIds)
{
}

void PageAssembler::replace_token(std::string_view token, std::string_view value)
{
    // Values go in as the XML reads them back: a reply holding "]]>" or "&" leaves the file well-formed.
    m_page.replace_token(token, value, true);
}

void PageAssembler::show_page_text()
{
    m.form.set_text(controls::PageText, m_page.text());
}

std::optional<std::string> PageAssembler::template_problem() const
{
    auto loaded = read_file(m_template_file);
    if (!loaded) {
        return std::nullopt;
    }
    TemplateText read = read_template_text(std::move(*loaded), m.decoder, m_template_file.filename().string());
    if (read.problem.empty()) {
        return std::nullopt;
    }
    return read.problem;
}

void PageAssembler::fill_page_template(const fs::path& page_folder)
{
    m.log.lp1("Building the page...");
    const fs::path output_file = page_folder / files::Output;
    const fs::path details_file = page_folder / files::Details;
    // A missing file is read as no lines: the tokens it would fill stay in the page.
    const std::vector<std::string> output_lines = read_lines(output_file).value_or(std::vector<std::string>{});
    const std::vector<std::string> details_lines = read_lines(details_file).value_or(std::vector<std::string>{});

    // Every page starts from a fresh copy of the template; an unreadable template gives an empty page
    // rather than the previous page's text under a new post id.
    if (auto loaded = read_file(m_template_file)) {
        TemplateText read = read_template_text(std::move(*loaded), m.decoder, m_template_file.filename().string());
        if (!read.problem.empty()) {
            m.log.lp1(read.problem);
        }
        if (!read.declared.empty() && !m_told_encoding) {
            // Said once: every page of every run is written the same way.
            m.log.lp1(m_template_file.filename().string() + " declares the encoding " + read.declared +
                      "; the pages are written in UTF-8 and say so");
            m_told_encoding = true;
        }
        m_page.assign(settle_product_blocks(std::move(read.text), products_on_page(details_lines)));
    } else {
        m_page.assign({});
        m.log.lp1("Page template not readable: " + m_template_file.string());
    }

    // Passes 1 to 4: one key per product, the tokens of product k = i + 1. `match` is the text the
    // line must contain; the details passes look for the key's tail, as the files have always been
    // read.
    struct ProductPass
    {
        const std::vector<std::string>& lines;
        const char* match_prefix;
        const char* key_prefix;
        const char* token_prefix;
        const char* token_suffix;
        bool line_breaks;
    };
    const ProductPass passes[] = {
        {output_lines, "pshorttitle", "pshorttitle", "product-", "-make", true},
        {output_lines, "ponelinebestfor", "ponelinebestfor", "Best-summary-", "", true},
        {details_lines, "dtitle", "pdtitle", "product-", "-title", true},
        {details_lines, "alinky", "palinky", "product-", "-link", false},
    };
    for (const auto& pass : passes) {
        for (const auto& read : pass.lines) {
            m.log.lp1(read);
            const std::string line = strip_div_join(read);
            for (int i = 0; i < ProductSlots; ++i) {
                const std::string n = std::to_string(i);
                const std::string k = std::to_string(i + 1);
                if (!contains(line, pass.match_prefix + n + "=")) {
                    continue;
                }
                std::string value = without_key(line, pass.key_prefix + n + "=");
                if (pass.line_breaks) {
                    value = newline_to_br(value);
                }
                replace_token(pass.token_prefix + k + pass.token_suffix, value);
                if (!pass.line_breaks) {
                    // The link pass also fills the link's caption, from the window at this moment.
                    replace_token("product-" + k + "-click-text", m.form.text(controls::PriceLinkText));
                }
            }
            m.form.do_events();
        }
    }

    const bool opening_in_two_paragraphs = fill_from_output_file(output_file);
    const PageOptions options = m_options ? m_options() : PageOptions{};
    replace_token("**DISCLOSURE**", options.disclosure);
    const auto facts_rows = options.product_facts ? page_facts_rows(page_folder, output_lines, details_lines)
                                                  : std::array<ProductFactsRow, ProductSlots>{};
    // The template's facts-table part (its heading and the token) stands only with a table to show.
    const std::string table = options.product_facts ? facts_table(facts_rows) : std::string();
    if (contains(m_page.text(), FactsTableOpen)) {
        m_page.assign(with_facts_table_part(m_page.text(), !table.empty()));
    }
    replace_token("**FACTS-TABLE**", table);
    // Beside each review, the product's key facts: its brand and the table's labels.
    const std::vector<std::string> labels = facts_table_labels(facts_rows);
    for (int i = 0; i < ProductSlots; ++i) {
        const std::string k = std::to_string(i + 1);
        replace_token("**KEY-FACTS-" + k + "**", options.product_facts
                                                     ? key_facts_list(facts_rows[static_cast<std::size_t>(i)], labels)
                                                     : std::string());
        const auto reply =
            options.pros_and_cons ? entry_reply(output_lines, files::pros_and_cons_key(i)) : std::nullopt;
        replace_token("**PROS-CONS-" + k + "**", reply ? pros_and_cons_blocks(parse_pros_and_cons(*reply)) : "");
    }
    if (opening_in_two_paragraphs) {
        // Placed in a paragraph block, the opening's two paragraphs become two blocks.
        m_page.assign(split_paragraph_blocks(m_page.text()));
    }
    show_page_text();
}

// Pass 5: the page's own texts, the product reviews and the questions and answers. True when the opening
// placed is two paragraphs joined by "</p><p>".
bool PageAssembler::fill_from_output_file(const fs::path& output_file)
{
    bool paragraph_join = false;
    const std::vector<std::string> lines = read_lines(output_file).value_or(std::vector<std::string>{});
    bool question_answers_seen = false;
    std::optional<std::string> misc_summary;
    std::optional<std::string> excerpt;

    for (std::size_t at = 0; at < lines.size(); ++at) {
        std::string line = strip_div_join(lines[at]);
        if (contains(line, "H1-title=")) {
            m_page_title = cut_at_first_tag(without_key(line, "H1-title="));
            replace_token("H1-title.", m_page_title);
        }
        if (contains(line, "H1-paragraph=")) {
            const std::string paragraph = newline_to_br(cut_at_first_tag(without_key(line, "H1-paragraph="), true));
            replace_token("H1-paragraph", paragraph);
            paragraph_join = paragraph_join || contains(paragraph, "</p><p>");
            if (!excerpt) {
                excerpt = excerpt_markup(paragraph);
            }
        }
        if (contains(line, "H-2-title.=")) {
            replace_token("H-2-title.", newline_to_br(without_key(line, "H-2-title.=")));
        }
        if (contains(line, "paragraph-1=")) {
            replace_token("paragraph-1", newline_to_br(cut_at_first_tag(without_key(line, "paragraph-1="))));
        }
        if (contains(line, "H-3-title.=")) {
            replace_token("H-3-title.", newline_to_br(without_key(line, "H-3-title.=")));
        }
        if (contains(line, "paragraph-2=")) {
            replace_token("paragraph-2", newline_to_br(cut_at_first_tag(without_key(line, "paragraph-2="))));
        }
        if (!misc_summary && contains(line, "misc-summary=")) {
            misc_summary = without_key(line, "misc-summary=");
        }
        if (contains(line, "question-answers=")) {
            // The answer is the line that follows the key's line; it is taken at once, so that line is
            // only looked at for the product reviews below.
            question_answers_seen = true;
            std::string answer = without_key(line, "question-answers=") + "<p>";
            if (at + 1 < lines.size()) {
                line = lines[++at];
                answer += line;
            } else {
                line.clear();
            }
            replace_token("Answer-1", newline_to_br(answer + "</p>"));
        }
        for (int i = 0; i < ProductSlots; ++i) {
            const std::string key = "pshortreview" + std::to_string(i) + "=";
            if (contains(line, key)) {
                replace_token("product-" + std::to_string(i + 1) + "-summary", newline_to_br(without_key(line, key)));
            }
        }
        m.form.do_events();
    }

    // The questions and answers are asked for and paid for under "misc-summary="; without an entry of
    // the older "question-answers=" form they are what fills the page's answers.
    if (!question_answers_seen && misc_summary) {
        replace_token("Answer-1", newline_to_br("<p>" + *misc_summary + "</p>"));
    }
    // The same reply in WordPress blocks, each question a heading and its answer a paragraph.
    if (misc_summary) {
        replace_token("**QUESTION-BLOCKS**", question_blocks(*misc_summary));
    }
    // The excerpt is made from the opening paragraph; a page without one has an empty excerpt rather than
    // the token's name.
    replace_token("**EXCERPT**", excerpt.value_or(""));
    return paragraph_join;
}

void PageAssembler::place_pictures(const fs::path& page_folder, const fs::path& final_output_folder)
{
    place_pictures_with_stamp(page_folder, final_output_folder, picture_stamp(m.clock));
}

void PageAssembler::place_pictures_with_stamp(const fs::path& page_folder, const fs::path& final_output_folder,
                                              const std::string& stamp)
{
    const PictureSource source = m_options ? m_options().pictures : PictureSource::Copies;
    if (source == PictureSource::None) {
        m.log.lp1("Product pictures: none on the page");
        m_page.assign(remove_picture_elements(m_page.text()));
        show_page_text();
        return;
    }
    if (source == PictureSource::StoreAddress) {
        // The store's own addresses; nothing is copied for upload. The downloaded picture gives the sizes.
        m.log.lp1("Product pictures: the store's picture addresses");
        for (const auto& line :
             read_lines(page_folder / files::PictureAddresses).value_or(std::vector<std::string>{})) {
            const auto equals = line.find('=');
            if (equals != 1 || line[0] < '0' || line[0] >= '0' + ProductSlots) {
                continue;
            }
            const int n = line[0] - '0';
            const std::string k = std::to_string(n + 1);
            replace_token("image-" + k + "-small", line.substr(2));
            replace_token("image-" + k + "-big", line.substr(2));
            std::error_code ec;
            if (fs::exists(page_folder / files::picture(n), ec)) {
                place_picture_sizes(page_folder / files::picture(n), n + 1);
            }
        }
        drop_unfilled_sizes();
        show_page_text();
        return;
    }
    for (const auto& name : list_page_pictures(page_folder)) {
        m.log.lp1("\\" + name);
        for (int n = 0; n < ProductSlots; ++n) {
            const std::string index = std::to_string(n);
            if (!contains(name, "image-" + index)) {
                continue;
            }
            const std::string k = std::to_string(n + 1);
            const fs::path original = page_folder / files::picture(n);
            const std::string copy_name = stamp + "-" + index + ".jpg";
            // The copies are what the user uploads; a copy that fails is passed over. Each is written whole
            // under a temporary name, so that a cut leaves no picture in part to be uploaded.
            if (const auto picture = read_file(original)) {
                for (const fs::path& copy : {page_folder / copy_name, final_output_folder / copy_name}) {
                    if (!write_file_atomic(copy, *picture)) {
                        m.log.lp1("Could not save " + copy.string() + ": " + write_failure_reason(last_write_error()));
                    }
                }
            }

            const std::string address = m.form.text(controls::WebsiteImagesFolder) + copy_name;
            replace_token("image-" + k + "-small", address);
            replace_token("image-" + k + "-big", address);
            place_picture_sizes(page_folder / name, n + 1);
        }
    }
    drop_unfilled_sizes();
    show_page_text();
}

void PageAssembler::drop_unfilled_sizes()
{
    // Only a mended text is taken back: the page may be megabytes long, and the mend only ever shortens it.
    std::string mended = drop_unfilled_block_sizes(m_page.text());
    if (mended.size() != m_page.text().size()) {
        m_page.assign(std::move(mended));
    }
}

void PageAssembler::place_picture_sizes(const fs::path& picture, int k)
{
    struct Size
    {
        controls::TextBox field;
        const char* width_token;
        const char* height_token;
    };
    const std::string number = std::to_string(k);
    for (const Size& size :
         {Size{controls::SmallImageHeight, "ww300-", "hh169-"}, Size{controls::BigImageHeight, "ww522-", "hh260-"}}) {
        const std::string result = fit_picture(m.pictures, picture, target_height(m.form.text(size.field)));
        m.log.lp1("Image CheckSize: " + result);
        const auto equals = result.find('=');
        if (equals != std::string::npos) {
            replace_token(size.width_token + number, result.substr(0, equals));
            replace_token(size.height_token + number, result.substr(equals + 1));
        }
    }
}

FinishedPage PageAssembler::finish_page(int page_number, const fs::path& page_folder,
                                        const fs::path& final_output_folder)
{
    // The page's texts are held against its products' facts before its import files are written.
    FinishedPage finished;
    if (const auto claims = check_page_folder(page_folder)) {
        if (!write_page_claims(page_folder, *claims)) {
            m.log.lp1("Could not save " + (page_folder / files::Claims).string());
        }
        m.log.lp1(claims_log_line(page_number, *claims));
        finished.claims_to_check = static_cast<int>(claims->claims.size());
    }

    m.session.post_id_counter = next_post_id(m.session.post_id_counter, m_used_post_ids_file);
    const std::string post_id = std::to_string(m.session.post_id_counter);
    m.log.lp1("New post id: " + post_id);
    m.form.set_text(controls::PostIdStart, post_id);

    const std::string domain = m.form.text(controls::WebsiteDomain);
    const std::string title_path = link_title(m_page_title);
    replace_token("**CHANGEPOSTID**", post_id);
    replace_token("**LINKTITLE**", domain + "/" + title_path);
    replace_token("**DOMAINONLY**", domain);
    replace_token("**LINK-TITLE-ONLY**", title_path);
    // Each page gets a second of its own: the importer takes two posts with one title and one date for one.
    const LocalDateTime local = m.clock.now();
    const int offset = m.clock.utc_offset_seconds(local);
    long long finished_at = seconds_since_1970(local) - offset;
    if (m_last_finished_at && finished_at <= *m_last_finished_at) {
        finished_at = *m_last_finished_at + 1;
    }
    m_last_finished_at = finished_at;
    const PageDates dates = page_dates(finished_at, offset);
    replace_token("**POSTDATE**", dates.post_date);
    replace_token("**POSTDATEGMT**", dates.post_date_gmt);
    replace_token("**PUBDATE**", dates.pub_date);
    // The line under the title: the day the page was built, as the user writes dates.
    replace_token("**UPDATED**", m.clock.short_date_text(local));
    // Every character stays: the import files are UTF-8, which the importer and the REST API read whole.
    show_page_text();

    // Each file is written whole under a temporary name and renamed into place: a crash or a full
    // disk leaves the earlier file or none, never a cut import file that the importer would take in
    // part without a word.
    const std::string content = import_file_content(m_page.text());
    const fs::path page_file = page_folder / files::PageImport;
    const fs::path numbered_file = final_output_folder / files::numbered_import(page_number);
    const fs::path master_file = final_output_folder / files::MasterImport;
    // A file that cannot be saved is noted for the run, which stops: the page is not built, and the files it
    // did write go again when the page is settled.
    const auto save = [](const fs::path& file, std::string_view text) {
        return write_file_atomic(file, text) || note_write_failure(file);
    };
    // The record of the unfinished page learns where its files go before the first is written: a run cut
    // off before the master file has the page removes the others and gives the post id back; after it, the
    // page counts as built.
    const UnfinishedPage record(m.session.app_folder);
    if (!record.mark_writing({page_number, m.session.post_id_counter, page_file, numbered_file, master_file,
                              file_length(master_file)})) {
        note_write_failure(record.file());
        return finished;
    }
    if (!save(page_file, content) || !save(numbered_file, content)) {
        return finished;
    }

    // A file that a strict reader refuses is logged and named to the run's report under `name`.
    const auto check = [this, &finished](const fs::path& file, std::string_view text, const fs::path& name) {
        if (const auto problem = m.xml_check.first_problem(text)) {
            m.log.lp1(not_well_formed_line(file, *problem));
            finished.not_well_formed.push_back(name.filename().string());
        }
    };
    // The user imports the numbered copy of the page: that is the name to look for.
    check(page_file, content, numbered_file);

    // The master is rewritten whole with this page's item added, so that it is one complete document
    // after every page.
    if (const auto master = add_to_master_file(master_file, content)) {
        check(master_file, *master, master_file);
    } else {
        note_write_failure(master_file);
    }
    return finished;
}

} // namespace qf
