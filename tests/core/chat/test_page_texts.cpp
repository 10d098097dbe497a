/*
 * Runs the page text generator against a scripted chat and checks which prompts go out, in what
 * order, and what a-output.txt holds afterwards. Page joins the fakes to the generator; a test
 * first writes details.txt and sets answers or stops, then calls run(). A page has seven prompts
 * of its own and three more per named product, so five products give 7 + 15 = 22. Replies are
 * stored in prompt order, which lets a shortened run be compared with the front part of a full
 * one, also when several prompts go out at a time.
 */
#include "core/chat/page_texts.h"

#include "core/files/line_file.h"
#include "core/run/activity_log.h"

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

// Handed to the generator by run() and also written out in the expected prompts, so a new subject
// means changing both.
const std::string Subject = "Bluetooth Headphones";

// One generator with its fakes and folder. The form needs the clock, the log needs the form, and
// the generator takes form, log and chat, so the members must stay in this order.
struct Page
{
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    test::FakeChat chat;
    test::TempFolder folder;
    ChatPageTexts texts{form, log, chat};

    // The prompt texts are read from the form, so it is filled before anything runs. A case that
    // wants an empty box or a cleared checkbox changes it afterwards.
    Page() { test::set_assembly_defaults(form); }

    // details.txt as the product reader writes it, for products 0 to count - 1.
    void write_details(int count) const
    {
        for (int i = 0; i < count; ++i) {
            const std::string n = std::to_string(i);
            // The name is stored with hyphens and appears in the prompts with spaces:
            // Wireless-Headphones-Model-0 becomes "Wireless Headphones Model 0". This is the entry
            // the product prompts are built from; the title and the link below appear in none of
            // the checked prompts.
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
        // A missing file gives an empty list, the same as a run that stored nothing.
        const auto lines = read_lines(folder / "a-output.txt").value_or(std::vector<std::string>{});
        // Steps over pairs of lines, so this helper suits one-line replies only. A reply with a
        // line break would shift every later key.
        for (std::size_t i = 0; i < lines.size(); i += 2) {
            // The equals sign stays on the key. On a line without one, find gives npos, npos + 1
            // wraps to 0, and the key comes out empty, which no expected key matches.
            found.push_back(lines[i].substr(0, lines[i].find('=') + 1));
            EXPECT_TRUE(i + 1 < lines.size() && lines[i + 1].empty())
                << "entry " << i / 2 << " ends with an empty line";
        }
        return found;
    }
};

// Builds the keys in the order the prompts are sent: 7 + 3 * products, so 16 for three products
// and 22 for five. The dots in some keys are part of the file format.
std::vector<std::string> expected_keys(int products)
{
    std::vector<std::string> keys = {
        "H1-title=", "H1-paragraph=", "H-2-title.=", "paragraph-1=", "H-3-title.=", "paragraph-2=", "misc-summary="};
    for (int i = 0; i < products; ++i) {
        const std::string n = std::to_string(i);
        // The three entries of a product stay together and are numbered from 0, as in details.txt.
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

    ASSERT_EQ(page.chat.prompts.size(), 22u);
    EXPECT_EQ(page.chat.prompts[0], "write a 4 to 6 word variation on best Bluetooth Headphones");
    EXPECT_EQ(page.chat.prompts[6], "write 4 questions and answers about Bluetooth Headphones");
    // The review of product i is prompt 7 + 3 * i, which puts the one of product 4 at index 19
    // below.
    EXPECT_EQ(page.chat.prompts[7], "write me a 2 paragraph review about Wireless Headphones Model 0");
    EXPECT_EQ(page.chat.prompts[8], "write a shortened title for Wireless Headphones Model 0");
    // This prompt names the subject, not the product, so it is the same for each product.
    EXPECT_EQ(page.chat.prompts[9], "write a 4 to 5 worded sentence on features about Bluetooth Headphones");
    EXPECT_EQ(page.chat.prompts[19], "write me a 2 paragraph review about Wireless Headphones Model 4");
    // Not one mode differs from "startchat": every prompt opens a new chat.
    EXPECT_THAT(page.chat.modes, Not(Contains(::testing::Ne("startchat"))));

    // The box ends at the number of products, one more than the last index, 4.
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
    // 7 + 3 * 3 = 16.
    EXPECT_EQ(page.chat.prompts.size(), 16u);
}

// Where the sequence ends: the chat's stop signal, or Stop Build pressed while a reply is awaited.
TEST(PageTexts, EndsAtTheChatsStopSignalAndAtStopBuildCheckpoints)
{
    struct Case
    {
        const char* name;
        int call;       // the call answered with the stop signal, or during which Stop is pressed
        bool chat_stop; // true: the chat's stop signal; false: Stop Build
        PageTextsOutcome outcome;
        std::size_t entries;
    };
    // The stop signal is not stored, so ending at call 4 leaves 3 entries. With Stop Build the
    // reply under way is still stored, so pressing it during call 2 leaves 2. A features sentence
    // has no checkpoint after it: pressed during call 10, the stop is noticed after call 11, and
    // during call 22 it is not noticed at all.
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
            // The flag is set while the prompt is being answered, as if the button were pressed
            // during the wait. The lambda holds references to page and c, which both outlive
            // run().
            page.chat.on_ask = [&page, &c](int call, const std::string&) {
                if (call == c.call) {
                    page.form.flags().stop_requested = true;
                }
            };
        }
        EXPECT_EQ(page.run(), c.outcome);
        const auto keys = page.keys();
        // Fatal, because the next check only makes sense for a list of the expected length.
        ASSERT_EQ(keys.size(), c.entries);
        const auto all = expected_keys(5);
        EXPECT_THAT(keys, ElementsAreArray(all.begin(), all.begin() + static_cast<long>(c.entries)));
        // A prompt answered with the stop signal was sent but not stored, hence one more prompt
        // than entries: 4 sent for 3 stored. After Stop Build the two numbers are equal.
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
    // The run with one prompt at a time is the reference: 22 entries of two lines, 44 in all.
    Page serial;
    serial.write_details(5);
    ASSERT_EQ(serial.run(), PageTextsOutcome::Complete);
    const auto whole = read_lines(serial.folder / "a-output.txt").value_or(std::vector<std::string>{});
    ASSERT_EQ(whole.size(), 44u);

    struct Case
    {
        const char* name;
        // Call 0 means that no stop is arranged, since the calls are numbered from 1.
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
                // Replies that came in the same batch after the stop signal are dropped. With 8 at
                // a time and the signal at call 4, replies 5 to 8 are not stored.
                entries = static_cast<std::size_t>(c.call - 1);
                outcome = PageTextsOutcome::ChatGaveUp;
            } else if (c.call > 0) {
                // Rounds the call up to the end of its batch. Call 12 with 8 at a time gives (12 +
                // 7) / 8 * 8 = 16 entries. Call 22 with 4 at a time gives 24, which is cut to 22
                // and means the page was complete.
                const auto batch_end = static_cast<std::size_t>((c.call + width - 1) / width * width);
                entries = std::min<std::size_t>(batch_end, 22);
                outcome = entries < 22 ? PageTextsOutcome::Stopped : PageTextsOutcome::Complete;
            }
            EXPECT_EQ(page.run(), outcome);
            const auto lines = read_lines(page.folder / "a-output.txt").value_or(std::vector<std::string>{});
            // Compares whole lines, so keys, replies and empty lines all have to match the
            // reference up to the stop.
            EXPECT_EQ(lines, std::vector<std::string>(whole.begin(), whole.begin() + static_cast<long>(2 * entries)));
            // Only the last batch may be smaller. Writing b + 1 < size() avoids size() - 1, which
            // would wrap around if no batch had been sent.
            for (std::size_t b = 0; b + 1 < page.chat.batches.size(); ++b) {
                EXPECT_EQ(page.chat.batches[b], static_cast<std::size_t>(width));
            }
        }
    }
}

TEST(PageTexts, FiveProductsFourAtATimeGoInSixBatches)
{
    Page page;
    page.chat.width = 4;
    page.write_details(5);
    EXPECT_EQ(page.run(), PageTextsOutcome::Complete);
    // 5 * 4 + 2 = 22. Batches run on from the page prompts into the products: the second holds
    // prompts 5 to 8, and prompt 8 is already the first review.
    EXPECT_THAT(page.chat.batches, ElementsAreArray({4u, 4u, 4u, 4u, 4u, 2u}));
    EXPECT_THAT(page.keys(), ElementsAreArray(expected_keys(5)));
}

TEST(PageTexts, StoredRepliesAndPromptsAsTheyStand)
{
    struct Case
    {
        const char* name;
        // Runs after the form defaults are set and before the generator starts.
        std::function<void(Page&)> arrange;
        std::size_t prompts;
        std::size_t entries;
        std::function<void(Page&)> check;
    };
    // Products are counted by their name lines. Without details.txt only the 7 page prompts go
    // out. When product 0 has a title but no name it is passed over, and product 1 still gets its
    // three, which makes 10.
    const Case cases[] = {
        {"an emptied Text8 sends the subject alone", [](Page& p) { p.form.set_text(controls::PromptH1Title, ""); }, 7,
         7, [](Page& p) { EXPECT_EQ(p.chat.prompts[0], Subject); }},
        {"no details file: the page prompts only", [](Page&) {}, 7, 7, [](Page&) {}},
        {"Use ChatGPT off: nothing is sent or written",
         [](Page& p) { p.form.set_checked(controls::UseChatGpt, false); }, 0, 0,
         [](Page& p) { EXPECT_FALSE(fs::exists(p.folder / "a-output.txt")); }},
        {"NORESPONSE and an empty reply are stored like any text",
         [](Page& p) {
             // NORESPONSE does not end the page as ChatStop does: it is stored and the next prompt
             // follows.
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
             // The entry takes three lines here, so the next key stands at index 3 and not at 2.
             EXPECT_EQ(lines[2], "");
             EXPECT_EQ(lines[3], "H1-paragraph=reply 2");
         }},
        {"a product without a name line sends nothing for it",
         [](Page& p) {
             append_line(p.folder / "details.txt", "pdtitle0=Only A Title");
             append_line(p.folder / "details.txt", "patitle1=Second-Product");
         },
         10, 10, [](Page& p) { EXPECT_EQ(p.chat.prompts[7], "write me a 2 paragraph review about Second Product"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Page page;
        c.arrange(page);
        // All these runs count as complete, including the one where ChatGPT is switched off and
        // nothing is sent.
        EXPECT_EQ(page.run(), PageTextsOutcome::Complete);
        EXPECT_EQ(page.chat.prompts.size(), c.prompts);
        const auto lines = read_lines(page.folder / "a-output.txt").value_or(std::vector<std::string>{});
        std::size_t entries = 0;
        for (const auto& line : lines) {
            // Counts lines holding an equals sign, because keys() cannot deal with the reply over
            // two lines. Its second line has no such sign and adds nothing.
            entries += line.find('=') != std::string::npos ? 1 : 0;
        }
        EXPECT_EQ(entries, c.entries);
        c.check(page);
    }
}

} // namespace
} // namespace qf
