/*
 * Runs the page text generator against a fake form, a fake chat and a temporary folder, then
 * compares the prompts sent, the entries stored in a-output.txt and the outcome returned. A test
 * fills the folder and arranges the chat before the run, because the run reads both; the checks
 * read the file and the chat's records afterwards. The expected order is seven page prompts
 * followed by three for each named product, and many indexes below are computed from that. Later
 * tests add a facts file, which changes the wording of prompts, and the pros and cons switch,
 * which adds prompts.
 */
#include "core/chat/page_texts.h"

#include "core/files/line_file.h"
#include "core/files/product_facts.h"
#include "core/run/activity_log.h"
#include "core/text/strings.h"

#include "fakes/fake_chat.h"
#include "fakes/fake_form.h"
#include "support/assembly_page.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAreArray;
using ::testing::Not;

// The first sequence test and the facts tests also spell parts of the expected prompts out, so a
// new subject has to be changed in those literals too.
const std::string Subject = "Bluetooth Headphones";

// One page build with its own folder and fakes, so no case sees another's files or stop flag.
// Members are built in the order declared: the form needs the clock, the log needs the form, and
// the texts need form, log and chat, so moving one above what it takes would hand over an object
// not yet built.
struct Page
{
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    test::FakeChat chat;
    test::TempFolder folder;
    ChatPageTexts texts{form, log, chat};

    // Each case starts from these form settings and changes just what it is about, such as
    // emptying one prompt field or unticking UseChatGpt.
    Page() { test::set_assembly_defaults(form); }

    // details.txt as the product reader writes it, for products 0 to count - 1.
    void write_details(int count) const
    {
        // The hyphens in patitle matter: the prompts show the name with spaces, so
        // Wireless-Headphones-Model-0 is asked about as Wireless Headphones Model 0. Lines are
        // appended, so a second call on the same page would repeat the keys.
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            append_line(folder / "details.txt", "patitle" + n + "=Wireless-Headphones-Model-" + n);
            append_line(folder / "details.txt", "pdtitle" + n + "=Brand Headphones " + n);
            append_line(folder / "details.txt", "palinky" + n + "=https://amzn.to/x" + n);
        }
    }

    PageTextsOutcome run() { return texts.generate_page_texts(folder.path(), Subject); }

    // The keys of a-output.txt in file order (every entry here is one line and an empty one).
    std::vector<std::string> keys() const
    {
        std::vector<std::string> found;
        // Without a readable file the list is empty and no keys come back, so a count check in the
        // caller fails instead of the read.
        const auto lines = read_lines(folder / "a-output.txt").value_or(std::vector<std::string>{});
        for (std::size_t i = 0; i < lines.size(); i += 2) {
            // The first equals sign ends the key and is kept: "H1-title=reply 1" gives
            // "H1-title=". A line without one gives an empty key, since npos + 1 wraps to 0, and
            // that shows up as a mismatch in the comparison.
            found.push_back(lines[i].substr(0, lines[i].find('=') + 1));
            // The step of two holds only while replies are one line long. This expectation reports
            // a longer reply, which would shift the later keys. It is an EXPECT because an ASSERT
            // cannot be used in a function that returns a value.
            EXPECT_TRUE(i + 1 < lines.size() && lines[i + 1].empty())
                << "entry " << i / 2 << " ends with an empty line";
        }
        return found;
    }
};

// Builds the full key order, 7 + 3 * products entries: 22 for five products and 16 for three.
// Cases that end early compare against the front part of this list.
std::vector<std::string> expected_keys(int products)
{
    std::vector<std::string> keys = {
        "H1-title=", "H1-paragraph=", "H-2-title.=", "paragraph-1=", "H-3-title.=", "paragraph-2=", "misc-summary="};
    for (int i = 0; i < products; ++i) {
        const std::string n = std::to_string(i);
        keys.insert(keys.end(), {"pshortreview" + n + "=", "pshorttitle" + n + "=", "ponelinebestfor" + n + "="});
    }
    return keys;
}

TEST(PageTexts, FiveProductsGiveTwentyTwoEntriesInOrder)
{
    Page page;
    page.write_details(5);
    EXPECT_EQ(page.run(), PageTextsOutcome::Complete);

    EXPECT_THAT(page.keys(), ElementsAreArray(expected_keys(5)));
    const auto lines = read_lines(page.folder / "a-output.txt").value();
    EXPECT_EQ(lines[0], "H1-title=reply 1");
    EXPECT_EQ(lines[42], "ponelinebestfor4=reply 22");

    // Prompts count from 0 and the fake's replies from 1, so prompts[0] is answered by "reply 1".
    // Product i has its review at 7 + 3 * i, its short title one further and its features sentence
    // after that; product 4 therefore starts at 19.
    ASSERT_EQ(page.chat.prompts.size(), 22u);
    EXPECT_EQ(page.chat.prompts[0], "write a 4 to 6 word variation on best Bluetooth Headphones");
    EXPECT_EQ(page.chat.prompts[6], "write 4 questions and answers about Bluetooth Headphones");
    EXPECT_EQ(page.chat.prompts[7], "write me a 2 paragraph review about Wireless Headphones Model 0");
    EXPECT_EQ(page.chat.prompts[8], "write a shortened title for Wireless Headphones Model 0");
    EXPECT_EQ(page.chat.prompts[9], "write a 4 to 5 worded sentence on features about Bluetooth Headphones");
    EXPECT_EQ(page.chat.prompts[19], "write me a 2 paragraph review about Wireless Headphones Model 4");
    // Read the double negative as: no mode differs from "startchat". An empty list would pass too.
    EXPECT_THAT(page.chat.modes, Not(Contains(::testing::Ne("startchat"))));

    EXPECT_EQ(page.form.text(controls::CurrentProduct), "5");
    const auto messages = page.form.log_messages();
    EXPECT_EQ(messages.front(), "Opening ChatGPT..");
    EXPECT_THAT(messages, Contains("aa=Wireless Headphones Model 3"));
}

TEST(PageTexts, ThreeProductsGiveSixteenEntries)
{
    Page page;
    page.write_details(3);
    EXPECT_EQ(page.run(), PageTextsOutcome::Complete);
    EXPECT_THAT(page.keys(), ElementsAreArray(expected_keys(3)));
    EXPECT_EQ(page.chat.prompts.size(), 16u);
}

// Where the sequence ends: the chat's stop signal, or Stop Build pressed while a reply is awaited.
TEST(PageTexts, EndsAtTheChatsStopSignalAndAtStopBuildCheckpoints)
{
    // Calls count from 1, so product i has calls 8 + 3 * i to 10 + 3 * i. The table pins where a
    // pressed stop is noticed: after a page prompt, a review or a short title, but not after a
    // features sentence. A stop in call 10 is therefore seen after call 11, and one in call 22 is
    // not seen at all.
    struct Case
    {
        const char* name;
        int call;       // the call answered with the stop signal, or during which Stop is pressed
        bool chat_stop; // true: the chat's stop signal; false: Stop Build
        PageTextsOutcome outcome;
        std::size_t entries;
    };
    const Case cases[] = {
        {"stop signal at the fourth prompt", 4, true, PageTextsOutcome::ChatGaveUp, 3},
        {"stop signal at the last features sentence", 22, true, PageTextsOutcome::ChatGaveUp, 21},
        {"Stop during the second page prompt", 2, false, PageTextsOutcome::Stopped, 2},
        {"Stop during the second product's shortened title", 12, false, PageTextsOutcome::Stopped, 12},
        {"Stop during a product's review", 8, false, PageTextsOutcome::Stopped, 8},
        {"Stop during the last features sentence: no checkpoint", 22, false, PageTextsOutcome::Complete, 22},
        {"Stop during the first product's features sentence, seen after the next review", 10, false,
         PageTextsOutcome::Stopped, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        page.write_details(5);
        if (c.chat_stop) {
            page.chat.answers[c.call] = ChatStop;
        } else {
            // The flag is raised while the call is still being answered, which is how a press
            // during the wait looks to the generator. The reply of that call is still stored, so a
            // stop in call 2 leaves two entries.
            page.chat.on_ask = [&page, &c](int call, const std::string&) {
                if (call == c.call) {
                    page.form.flags().stop_requested = true;
                }
            };
        }
        EXPECT_EQ(page.run(), c.outcome);
        const auto keys = page.keys();
        ASSERT_EQ(keys.size(), c.entries);
        const auto all = expected_keys(5);
        EXPECT_THAT(keys, ElementsAreArray(all.begin(), all.begin() + static_cast<long>(c.entries)));
        // The prompt answered with the stop signal was sent but leaves no entry, so the signal at
        // call 4 means 3 entries and 4 prompts. With Stop Build each prompt sent has its entry.
        const std::size_t sent =
            c.outcome == PageTextsOutcome::Complete ? 22 : (c.chat_stop ? c.entries + 1 : c.entries);
        EXPECT_EQ(page.chat.prompts.size(), sent) << "no prompt is sent after the end";
    }
}

// Several prompts at a time store the same entries in the same file as one at a time. The chat's stop
// signal ends the page where it does one at a time; Stop Build pressed while a batch is out ends the page
// after that batch's replies, except after the page's last batch.
TEST(PageTexts, SeveralAtATimeWriteTheFileOneAtATimeWrites)
{
    // The file of an undisturbed run one at a time is the reference; every batched run must equal
    // its first lines, replies included, so a reply stored under a neighbour's key fails too.
    Page serial;
    serial.write_details(5);
    ASSERT_EQ(serial.run(), PageTextsOutcome::Complete);
    const auto whole = read_lines(serial.folder / "a-output.txt").value_or(std::vector<std::string>{});
    ASSERT_EQ(whole.size(), 44u);

    struct Case
    {
        const char* name;
        // Call 0 means that nothing ends the run early, which is what the "no stop" case gets from
        // these defaults.
        int call = 0;
        bool chat_stop = false;
    };
    const Case cases[] = {
        {"no stop"},
        {"stop signal at the fourth prompt", 4, true},
        {"stop signal at the last features sentence", 22, true},
        {"Stop during the second page prompt", 2, false},
        {"Stop during the second product's shortened title", 12, false},
        {"Stop during the last features sentence", 22, false},
    };
    for (const auto& c : cases) {
        for (const int width : {2, 4, 8}) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(width) + " at a time");
            Page page;
            page.chat.width = width;
            page.write_details(5);
            if (c.chat_stop) {
                page.chat.answers[c.call] = ChatStop;
            } else if (c.call > 0) {
                page.chat.on_ask = [&page, &c](int call, const std::string&) {
                    if (call == c.call) {
                        page.form.flags().stop_requested = true;
                    }
                };
            }
            std::size_t entries = 22;
            PageTextsOutcome outcome = PageTextsOutcome::Complete;
            if (c.chat_stop) {
                // The signal cuts inside a batch: the replies before it are stored and those after
                // it in the same batch are not, so the count does not depend on the width.
                entries = static_cast<std::size_t>(c.call - 1);
                outcome = PageTextsOutcome::ChatGaveUp;
            } else if (c.call > 0) {
                // Rounds the call up to the end of its batch by integer division. Call 12 at width
                // 8 gives 19 / 8 * 8 = 16 entries. Call 22 at width 4 gives 24, which is capped at
                // the 22 there are and so counts as complete.
                const auto batch_end = static_cast<std::size_t>((c.call + width - 1) / width * width);
                entries = std::min<std::size_t>(batch_end, 22);
                outcome = entries < 22 ? PageTextsOutcome::Stopped : PageTextsOutcome::Complete;
            }
            EXPECT_EQ(page.run(), outcome);
            const auto lines = read_lines(page.folder / "a-output.txt").value_or(std::vector<std::string>{});
            EXPECT_EQ(lines, std::vector<std::string>(whole.begin(), whole.begin() + static_cast<long>(2 * entries)));
            // Only the last batch may be short, so it is left out. Writing b + 1 on the left keeps
            // an empty list from wrapping around, as size() - 1 would.
            for (std::size_t b = 0; b + 1 < page.chat.batches.size(); ++b) {
                EXPECT_EQ(page.chat.batches[b], static_cast<std::size_t>(width));
            }
        }
    }
}

// 22 prompts are 5 * 4 + 2. Batches are filled across the borders between page and products: the
// second holds the last three page prompts and the first product's review.
TEST(PageTexts, FiveProductsFourAtATimeGoInSixBatches)
{
    Page page;
    page.chat.width = 4;
    page.write_details(5);
    EXPECT_EQ(page.run(), PageTextsOutcome::Complete);
    EXPECT_THAT(page.chat.batches, ElementsAreArray({4u, 4u, 4u, 4u, 4u, 2u}));
    EXPECT_THAT(page.keys(), ElementsAreArray(expected_keys(5)));
}

TEST(PageTexts, StoredRepliesAndPromptsAsTheyStand)
{
    // Each case arranges a fresh page before the run and checks it afterwards. Seven prompts is
    // the count without any named product.
    struct Case
    {
        const char* name;
        std::function<void(Page&)> arrange;
        std::size_t prompts;
        std::size_t entries;
        std::function<void(Page&)> check;
    };
    const Case cases[] = {
        {"an emptied Text8 sends the subject alone", [](Page& p) { p.form.set_text(controls::PromptH1Title, ""); }, 7,
         7, [](Page& p) { EXPECT_EQ(p.chat.prompts[0], Subject); }},
        {"no details file: the page prompts only", [](Page&) {}, 7, 7, [](Page&) {}},
        {"Use ChatGPT off: nothing is sent or written",
         [](Page& p) { p.form.set_checked(controls::UseChatGpt, false); }, 0, 0,
         [](Page& p) { EXPECT_FALSE(fs::exists(p.folder / "a-output.txt")); }},
        {"NORESPONSE and an empty reply are stored like any text",
         [](Page& p) {
             // These two answers are text to the generator and take their place in the file,
             // unlike ChatStop, which ends the page.
             p.chat.answers[1] = ChatNoResponse;
             p.chat.answers[2] = "";
         },
         7, 7,
         [](Page& p) {
             const auto lines = read_lines(p.folder / "a-output.txt").value();
             EXPECT_EQ(lines[0], "H1-title=NORESPONSE");
             EXPECT_EQ(lines[2], "H1-paragraph=");
         }},
        {"a reply over several lines runs on under its key",
         [](Page& p) { p.chat.answers[1] = "first line\nsecond line"; }, 7, 7,
         [](Page& p) {
             const auto lines = read_lines(p.folder / "a-output.txt").value();
             EXPECT_EQ(lines[0], "H1-title=first line");
             EXPECT_EQ(lines[1], "second line");
             EXPECT_EQ(lines[2], "");
             EXPECT_EQ(lines[3], "H1-paragraph=reply 2");
         }},
        {"a product without a name line sends nothing for it",
         [](Page& p) {
             // Product 0 has a title but no patitle line, and product 1 has its name. The gap must
             // not end the product loop: product 1's review becomes prompt 7, and the total is 7 +
             // 3 = 10.
             append_line(p.folder / "details.txt", "pdtitle0=Only A Title");
             append_line(p.folder / "details.txt", "patitle1=Second-Product");
         },
         10, 10, [](Page& p) { EXPECT_EQ(p.chat.prompts[7], "write me a 2 paragraph review about Second Product"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        c.arrange(page);
        EXPECT_EQ(page.run(), PageTextsOutcome::Complete);
        EXPECT_EQ(page.chat.prompts.size(), c.prompts);
        const auto lines = read_lines(page.folder / "a-output.txt").value_or(std::vector<std::string>{});
        std::size_t entries = 0;
        // Entries are counted by their equals sign instead of through keys(), because one case
        // stores a reply of two lines. This works as long as no reply in the table contains an
        // equals sign.
        for (const auto& line : lines) {
            entries += line.find('=') != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(entries, c.entries);
        c.check(page);
    }
}

} // namespace
} // namespace qf

namespace qf {
namespace {

// product-facts.txt as the product reader writes it with "Product facts in prompts" on: products 0 and 1
// with facts, product 2 without (its page gave none).
void write_facts(const Page& page)
{
    for (int i = 0; i < 2; ++i) {
        ProductFacts facts;
        // The title ends in "Over-Ear", unlike the pdtitle line in details.txt, so a prompt shows
        // which of the two files its name came from.
        facts.title = "Brand Headphones " + std::to_string(i) + " Over-Ear";
        // The literal is split after \xA9 because a hex escape takes every hex digit that follows,
        // and the "a" of "ats" is one.
        facts.brand = i == 0 ? "Sony"
                             : "B\xC3\xA9"
                               "ats \"Studio\"";
        facts.byline = i == 0 ? "Visit the Sony Store"
                              : "Brand: B\xC3\xA9"
                                "ats";
        // The second bullet holds a line break on purpose; in the prompt it has to come out on one
        // line as "30 hours of battery".
        facts.bullets = {"Noise cancelling " + std::to_string(i), "30 hours\nof battery"};
        facts.details = {"Colour: Black", "Weight: 25" + std::to_string(i) + " g"};
        facts.description = "Headphones number " + std::to_string(i);
        for (const auto& line : product_facts_lines(facts, i)) {
            append_line(page.folder / "product-facts.txt", line);
        }
    }
}

// Returns the prompts of a finished three-product page where products 0 and 1 have facts. The
// facts file is there even with facts_on false, so the switch alone decides whether it shows in
// the prompts.
std::vector<std::string> prompts_of(bool facts_on, int width)
{
    Page page;
    page.write_details(3);
    write_facts(page);
    page.chat.width = width;
    page.texts.set_product_facts([facts_on] { return facts_on; });
    EXPECT_EQ(page.run(), PageTextsOutcome::Complete);
    return page.chat.prompts;
}

// The prompts of a page whose product pages gave no facts: the field's text and the subject or the name.
std::vector<std::string> todays_prompts()
{
    std::vector<std::string> prompts = {
        "write a 4 to 6 word variation on best " + Subject,   "write 2 paragraphs about " + Subject,
        "write a title about what to look for in " + Subject, "write a paragraph about what to look for in " + Subject,
        "write a title about how we test " + Subject,         "write a paragraph about how we test " + Subject,
        "write 4 questions and answers about " + Subject};
    // Three products, to match the details written by prompts_of. The features sentence names just
    // the subject here, so it is the same for all three.
    for (int i = 0; i < 3; ++i) {
        const std::string name = "Wireless Headphones Model " + std::to_string(i);
        prompts.insert(prompts.end(),
                       {"write me a 2 paragraph review about " + name, "write a shortened title for " + name,
                        "write a 4 to 5 worded sentence on features about " + Subject});
    }
    return prompts;
}

// Guards the default: a facts file lying in the folder must leave the prompts alone, whether the
// switch says no or was never set.
TEST(PageTextsWithFacts, OffEveryPromptIsAsWithoutFactsOneAtATimeAndTogether)
{
    for (const int width : {1, 4}) {
        SCOPED_TRACE(width);
        EXPECT_EQ(prompts_of(false, width), todays_prompts());
        // Without a setter (as every other caller has it), the same.
        Page page;
        page.write_details(3);
        write_facts(page);
        page.chat.width = width;
        page.run();
        EXPECT_EQ(page.chat.prompts, todays_prompts());
    }
}

TEST(PageTextsWithFacts, OnEachProductIsNamedByItsTitleWithItsFactsAndThePagePromptsListTheProducts)
{
    // Product 2 is missing from the list because it has no facts, although it still gets its own
    // three prompts.
    const std::string list = "\n\nThe products on this page:\n- Brand Headphones 0 Over-Ear (Sony)\n"
                             "- Brand Headphones 1 Over-Ear (B\xC3\xA9"
                             "ats \"Studio\")";
    auto block = [](int i) {
        const std::string n = std::to_string(i);
        // The clean brand, never the byline as shown.
        return "\n\nFacts from the product's page:\nBrand or author: " +
               std::string(i == 0 ? "Sony"
                                  : "B\xC3\xA9"
                                    "ats \"Studio\"") +
               "\n- Noise cancelling " + n + "\n- 30 hours of battery\nColour: Black\nWeight: 25" + n +
               " g\nDescription: Headphones number " + n;
    };
    std::vector<std::string> expected = todays_prompts();
    // The first seven are the page prompts, and the list goes behind the subject in each of them.
    for (std::size_t p = 0; p < 7; ++p) {
        expected[p] += list;
    }
    for (int i = 0; i < 2; ++i) {
        const std::string title = "Brand Headphones " + std::to_string(i) + " Over-Ear";
        // Product 0 fills prompts 7 to 9 and product 1 fills 10 to 12.
        const auto at = static_cast<std::size_t>(7 + 3 * i);
        expected[at] = "write me a 2 paragraph review about " + title + block(i);
        expected[at + 1] = "write a shortened title for " + title + block(i);
        expected[at + 2] = "write a 4 to 5 worded sentence on features about " + Subject + ": " + title + block(i);
    }
    // The product without facts keeps its address name; its features sentence names it.
    expected[15] = "write a 4 to 5 worded sentence on features about " + Subject + ": Wireless Headphones Model 2";
    for (const int width : {1, 4}) {
        SCOPED_TRACE(width);
        const auto prompts = prompts_of(true, width);
        EXPECT_EQ(prompts, expected);
        // Every product's features sentence is its own.
        EXPECT_NE(prompts[9], prompts[12]);
        EXPECT_NE(prompts[12], prompts[15]);
    }
}

// "Pros and cons" adds one prompt after the features sentence of each product with facts, one at a time and
// together; its reply is stored under its own key; a product without facts is asked nothing more; off, the
// prompts are those of before.
TEST(PageTextsWithFacts, ProsAndConsAskOnceForEachProductWithFactsAfterItsFeatures)
{
    for (const int width : {1, 4}) {
        SCOPED_TRACE(width);
        for (const bool on : {false, true}) {
            Page page;
            page.write_details(3);
            write_facts(page);
            page.chat.width = width;
            page.texts.set_product_facts([] { return true; });
            page.texts.set_pros_and_cons([on] { return on; });
            EXPECT_EQ(page.run(), PageTextsOutcome::Complete);
            // The run without pros and cons is the base, so with the switch off the prompts must
            // equal it exactly.
            std::vector<std::string> expected = prompts_of(true, width);
            if (on) {
                // Inserting from the back keeps the earlier position valid. Product 1's question
                // goes in at 13, before product 2's review, then product 0's at 10, before product
                // 1's review. In rising order the second insert would land one place too early.
                for (int i = 1; i >= 0; --i) {
                    // The facts are read back from the file, so the expected prompt is built from
                    // their stored form, not from the values given to write_facts.
                    ProductFacts facts = read_product_facts(page.folder.path())[static_cast<std::size_t>(i)];
                    expected.insert(expected.begin() + 7 + 3 * (i + 1), pros_and_cons_prompt(facts));
                }
            }
            EXPECT_EQ(page.chat.prompts, expected);
            const auto keys = page.keys();
            EXPECT_EQ(std::count(keys.begin(), keys.end(), "pproscons0="), on ? 1 : 0);
            EXPECT_EQ(std::count(keys.begin(), keys.end(), "pproscons1="), on ? 1 : 0);
            EXPECT_EQ(std::count(keys.begin(), keys.end(), "pproscons2="), 0) << "no facts, no question";
            if (on) {
                // The position matters as well as the count: the entry must stand directly after
                // the features sentence of its own product.
                EXPECT_EQ(*std::next(std::find(keys.begin(), keys.end(), "ponelinebestfor0=")), "pproscons0=");
            }
        }
    }
    // The values are given by position: title, brand, byline, bullets, details, description. A new
    // field in between would shift them.
    const ProductFacts facts{"Mill 3",         "Peugeot",         "Brand: Peugeot",
                             {"Ceramic burr"}, {"Height: 18 cm"}, "A pepper mill."};
    const std::string prompt = pros_and_cons_prompt(facts);
    EXPECT_TRUE(prompt.starts_with("using only the facts given and claiming no testing or use, write two or three "
                                   "pros and one or two cons of Mill 3\n\nFacts from the product's page:"))
        << prompt;
    EXPECT_TRUE(contains(prompt, "- Ceramic burr\nHeight: 18 cm\nDescription: A pepper mill.")) << prompt;
}

TEST(PageTextsWithFacts, TheSecondPromptSetClaimsNoTest)
{
    for (const auto& prompt : PromptsWithoutTestingClaims) {
        // The last character must be a space because the subject or product name is joined
        // directly to the prompt text.
        EXPECT_FALSE(contains(prompt.text, "how we test")) << prompt.text;
        EXPECT_TRUE(prompt.text[std::char_traits<char>::length(prompt.text) - 1] == ' ') << prompt.text;
    }
    // One side is made a std::string so that the characters are compared; two plain char pointers
    // would be compared by address. Index 4 is the same place in the sequence as the "how we test"
    // title of the usual prompts.
    EXPECT_EQ(PromptsWithoutTestingClaims[4].text, std::string("write a title about how we chose "));
    EXPECT_TRUE(contains(PromptsWithoutTestingClaims[7].text, "only the facts given"));
    EXPECT_TRUE(contains(PromptsWithoutTestingClaims[9].text, "claiming no testing or use"));
}

} // namespace
} // namespace qf
