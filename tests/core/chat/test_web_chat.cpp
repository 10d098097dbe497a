// The web chat driver against a scripted chat page: sending, the waits, the limit waits on Timer1's
// virtual seconds, the restarts and the cut of the reply.

#include "core/chat/chat.h"
#include "core/chat/web_chat.h"
#include "core/files/line_file.h"
#include "core/run/activity_log.h"
#include "core/run/session_state.h"

#include "fakes/fake_browser.h"
#include "fakes/fake_form.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

constexpr const char* ChatAddress = "https://chat.example.test/";
// The start-page polls accept this markup, while a bare loading paragraph makes them go on. It
// also holds the two elements the driver's scripts address: the text area by its id and the send
// button by its class.
constexpr const char* StartPage = "<main><div>>Plan a trip<</div><textarea id=\"prompt-textarea\"></textarea>"
                                  "<button class=\"text-white\">send</button></main>";

// The start page stays in front, so a reply page differs from the page before the click only by
// what is appended. The extra markup lands ahead of the reply element, outside the text that is
// cut, which is where tests put limit and error markers. The reply goes in unescaped, so callers
// pass text that is valid as HTML.
std::string reply_page(const std::string& reply, const std::string& extra = "")
{
    return std::string(StartPage) + extra +
           "<div class=\"markdown prose w-full break-words dark:prose-invert light\"><p>" + reply +
           "</p></div><div class=\"flex justify-between\">";
}

// Counts whole lines by equality, so a line that merely contains the text is not counted.
long count(const std::vector<std::string>& lines, const std::string& line)
{
    return std::count(lines.begin(), lines.end(), line);
}

// Member order matters, because each member is built from earlier ones: the form from the clock,
// the log from the form, the browser from the form's flags, the session from the temporary folder,
// and the driver from all of these. The script handler captures this object's address, so a Chat
// has to stay where it was constructed.
struct Chat
{
    test::TempFolder app;
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    test::FakeBrowser browser{&form.flags()};
    SessionState session{app.path()};
    WebChat web{form, log, browser, session, ChatAddress};
    // The pages the send button brings up, one per click; the last one repeats.
    std::vector<std::string> replies;
    // Rises only when the send script runs while replies is not empty. A test that expects zero
    // clicks therefore fills replies first, or the zero would prove nothing.
    int clicks = 0;

    Chat()
    {
        browser.serve(ChatAddress, StartPage);
        browser.on_script([this](const std::string& script) {
            // The script text must match exactly; the focus, select and value scripts pass through
            // here without effect. The check for an empty list also protects the index below,
            // where size() - 1 would wrap around.
            if (script == "document.getElementsByClassName('text-white')[0].click();" && !replies.empty()) {
                // With two pages, clicks one, two and three give indexes 0, 1 and 1.
                const std::size_t shown = std::min<std::size_t>(clicks++, replies.size() - 1);
                browser.set_current_markup(replies[shown]);
            }
        });
    }

    std::vector<std::string> messages() const { return form.log_messages(); }
};

TEST(WebChatSending, NewChatPromptKeyPressAndTheReplyCut)
{
    Chat c;
    // Starts away from zero so that the zero expected at the end proves a reset.
    c.session.chat_wait_seconds = 42;
    c.replies = {reply_page("The headphones fold flat.")};
    EXPECT_EQ(c.web.ask_chat_web("Describe the 'fold'", "startchat"), "The headphones fold flat.");
    // ElementsAre accepts no extra, missing or reordered call, so one more page read in the driver
    // fails here. After the click there are ten reads: 1 + 4 * 2 + 1.
    EXPECT_THAT(c.browser.calls(),
                ElementsAre("zoom 0.400000", std::string("navigate ") + ChatAddress, "eval document.body.innerHTML",
                            "focus_browser", "run document.getElementById('prompt-textarea').focus();",
                            "run document.getElementById('prompt-textarea').select();",
                            R"(run document.getElementById('prompt-textarea').value = 'Describe the \'fold\'';)",
                            "focus_main_window", "focus_browser", "send_key -", "eval document.body.innerHTML",
                            "run document.getElementsByClassName('text-white')[0].click();",
                            // After the click, then four pairs of equal reads, then the reply page.
                            "eval document.body.innerHTML", "eval document.body.innerHTML",
                            "eval document.body.innerHTML", "eval document.body.innerHTML",
                            "eval document.body.innerHTML", "eval document.body.innerHTML",
                            "eval document.body.innerHTML", "eval document.body.innerHTML",
                            "eval document.body.innerHTML", "eval document.body.innerHTML"));
    // The first file holds the page as read just before the click, the second the page the wait
    // ended on. Saving adds one CR LF to each.
    EXPECT_EQ(read_file(c.app / "before_qq.html"), std::string(StartPage) + "\r\n");
    EXPECT_EQ(read_file(c.app / "a_qq.html"), reply_page("The headphones fold flat.") + "\r\n");
    EXPECT_EQ(c.session.chat_wait_seconds, 0) << "a passed reply page sets the limit seconds back";
    const auto messages = c.messages();
    EXPECT_THAT(messages, Contains("Sending: Describe the 'fold'"));
    EXPECT_THAT(messages, Contains("Start to wait"));
    EXPECT_EQ(messages.back(), "The headphones fold flat.") << "the log shows the reply as it is taken";
    // Logged after every pair but the one that ends the wait.
    EXPECT_EQ(count(messages, "Waiting to finish loading.."), 3);
    // 100 after navigating; 100 + 1 + 1 + 1 + 5 + 1 + 1 + 20 sending; 50 + 100 around the click; four
    // pairs of reads 100 apart; 100 after them.
    EXPECT_EQ(c.form.ticks(), 100 + 130 + 150 + 400 + 100);
}

TEST(WebChatSending, WithoutStartchatTheChatOnScreenIsUsed)
{
    Chat c;
    // Set directly instead of served, so the page is on screen without a navigation. It lacks the
    // start-page markers, which shows that this path does not poll for them.
    c.browser.set_current_markup("<p>an open conversation without start-page markers</p>");
    c.replies = {reply_page("Second answer in the same chat.")};
    EXPECT_EQ(c.web.ask_chat_web("and now?", "continue"), "Second answer in the same chat.");
    EXPECT_TRUE(c.browser.visited().empty());
    EXPECT_THAT(c.messages(), Not(Contains("Saving chatGPT html file")));
}

// The prompt ends up inside a single-quoted JavaScript literal. Backslashes, apostrophes and line
// breaks would end or change that literal and must be escaped; double quotes, angle brackets and
// other UTF-8 text go through unchanged. U+2028 and U+2029 are escaped as well, since older
// JavaScript engines treat them as line ends inside a string.
TEST(WebChatSending, PromptScriptKeepsEveryCharacter)
{
    struct Case
    {
        std::string prompt;
        std::string literal;
    };
    // The raw strings show the script text itself: CR LF becomes the four characters \r\n, not two
    // control characters.
    const Case cases[] = {
        {"it's", R"(it\'s)"},
        {R"(C:\path\n)", R"(C:\\path\\n)"},
        {"one\r\ntwo\nthree", R"(one\r\ntwo\nthree)"},
        {"say \"hi\" <b>", "say \"hi\" <b>"},
        {"line\u2028para\u2029end", R"(line\u2028para\u2029end)"},
        {"Kopfhörer – „gut“", "Kopfhörer – „gut“"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(prompt_script(c.prompt), "document.getElementById('prompt-textarea').value = '" + c.literal + "';");
    }
}

TEST(WebChatStartPage, PollsElevenTimesThenLoadsAgainAndGivesUpAfterTwentyReloads)
{
    Chat c;
    c.browser.serve(ChatAddress, "<p>still loading</p>");
    // Gives the click handler something to show, so that a click would be counted and the zero
    // below means the button was not pressed.
    c.replies = {reply_page("never")};
    EXPECT_EQ(c.web.ask_chat_web("p", "startchat"), ChatStop);
    // The first load plus 20 reloads. Each of the 21 loads is polled 11 times, which makes 231 log
    // lines.
    EXPECT_EQ(c.browser.visited().size(), 21u);
    EXPECT_EQ(count(c.messages(), "Saving chatGPT html file"), 21 * 11);
    EXPECT_EQ(c.form.dialogs().size(), 1u);
    EXPECT_THAT(c.form.dialogs().front().text, HasSubstr("does not load"));
    EXPECT_EQ(c.clicks, 0);
}

TEST(WebChatStartPage, ALargeLastReplyPageEndsTheWaitAtOnce)
{
    // The two sizes sit on either side of the limit: 80000 bytes still leaves the decision to the
    // markers and runs through all reloads to ChatStop, while 80001 ends the polling after one
    // read.
    for (const std::size_t size : {std::size_t{80000}, std::size_t{80001}}) {
        Chat c;
        // Stands for the reply page saved by an earlier request, so it has to exist before the
        // driver starts.
        ASSERT_TRUE(write_file_atomic(c.app / "a_qq.html", std::string(size, 'x')));
        c.browser.serve(ChatAddress, "<p>a start page the driver does not know</p>");
        c.replies = {reply_page("Works with a changed start page.")};
        const std::string reply = c.web.ask_chat_web("p", "startchat");
        const long reads_until_sent = (count(c.messages(), "Saving chatGPT html file"));
        if (size > 80000) {
            EXPECT_EQ(reads_until_sent, 1);
            EXPECT_EQ(reply, "Works with a changed start page.");
        } else {
            EXPECT_EQ(reply, ChatStop) << "not longer than 80000 bytes: the markers decide";
        }
    }
}

TEST(WebChatStartPage, TheStartPageMayNeedSomePolls)
{
    Chat c;
    c.browser.serve(ChatAddress, "<p>loading</p>");
    // Tick 251. The polls read at ticks 100, 150, 200 and 250 and still see the loading page; the
    // fifth, at 300, finds the start page. The change is scheduled beforehand because ask_chat_web
    // runs the virtual time itself and returns only when it is done.
    c.form.at_tick(100 + 50 * 3 + 1, [&] { c.browser.set_current_markup(StartPage); });
    c.replies = {reply_page("Ready after a few polls.")};
    EXPECT_EQ(c.web.ask_chat_web("p", "startchat"), "Ready after a few polls.");
    EXPECT_EQ(count(c.messages(), "Saving chatGPT html file"), 5);
    EXPECT_EQ(c.browser.visited().size(), 1u);
}

TEST(WebChatRestarts, AnUnchangedPageRestartsThreeTimesThenStops)
{
    for (const bool comes_back : {true, false}) {
        // Showing the start page again leaves the markup equal to what was read before the click,
        // which the driver takes as no change.
        Chat c;
        // The send button does nothing for three clicks (four when it never comes back).
        c.replies = {StartPage, StartPage, StartPage, comes_back ? reply_page("At last a reply.") : StartPage};
        const std::string reply = c.web.ask_chat_web("same prompt", "startchat");
        const auto messages = c.messages();
        // One first attempt plus three restarts, whether or not the last one succeeds.
        EXPECT_EQ(count(messages, "Sending: same prompt"), 4);
        EXPECT_EQ(c.browser.visited().size(), 4u) << "every restart opens a new chat";
        if (comes_back) {
            EXPECT_EQ(reply, "At last a reply.");
            EXPECT_EQ(count(messages, "No change on GPTChat click"), 3);
            EXPECT_TRUE(c.form.dialogs().empty());
        } else {
            EXPECT_EQ(reply, ChatStop);
            EXPECT_EQ(count(messages, "No change on GPTChat click"), 4);
            ASSERT_EQ(c.form.dialogs().size(), 1u);
            EXPECT_EQ(c.form.dialogs()[0].text, "No change in response from ChatGPT, are you logged in? Exiting..");
            // An unchanged page is not saved as a reply.
            EXPECT_FALSE(fs::exists(c.app / "a_qq.html"));
        }
    }
}

TEST(WebChatRestarts, LoginMarkerStopsBeforeTheClick)
{
    Chat c;
    // Keeps the start page in front so that the polls accept it and the run reaches the read
    // before the click, where the login text is found.
    const std::string login_page =
        std::string(StartPage) + "<p class=\"font-semibold\">Thanks for trying ChatGPT</p><p>Log in or sign up</p>";
    c.browser.serve(ChatAddress, login_page);
    c.replies = {reply_page("never")};
    EXPECT_EQ(c.web.ask_chat_web("p", "startchat"), ChatStop);
    ASSERT_EQ(c.form.dialogs().size(), 1u);
    EXPECT_EQ(c.form.dialogs()[0].text, "Are you logged in? Exiting..");
    EXPECT_EQ(c.clicks, 0);
    // The page is saved before the login check stops the run, so the file shows what was on
    // screen.
    EXPECT_EQ(read_file(c.app / "before_qq.html"), login_page + "\r\n");
}

TEST(WebChatReplyWait, EndsAtTheFourthEqualPairCountedOverTheWholeWait)
{
    Chat c;
    c.replies = {reply_page("Growing")};
    // The reply grows at these ticks after the click (inside the wait's pauses of 100 ticks).
    int grown = 0;
    c.browser.on_script([&](const std::string& script) {
        // Sending runs several scripts; without this filter each of them would replace the page
        // and schedule growth of its own.
        if (script.find("text-white") == std::string::npos) {
            return;
        }
        // Growth is timed from the click, so the pairs worked out below do not depend on how long
        // sending takes.
        const long clicked = c.form.ticks();
        c.browser.set_current_markup(reply_page("G"));
        for (const long after : {150, 250, 450, 750}) {
            c.form.at_tick(clicked + after, [&c, &grown] {
                ++grown;
                c.browser.set_current_markup(reply_page("Growing reply, part " + std::to_string(grown)));
            });
        }
    });
    // Pairs: [100,200) grows, [200,300) grows, [300,400) equal, [400,500) grows, [500,600) equal,
    // [600,700) equal, [700,800) grows, [800,900) equal: the fourth equal pair ends the wait, and every
    // pair before it is logged.
    EXPECT_EQ(c.web.ask_chat_web("p", "startchat"), "Growing reply, part 4");
    // Equal pairs need not follow one another: the third, fifth, sixth and eighth add up to four.
    // If a change set the count back, the wait would run to the eleventh pair and log 10 lines.
    EXPECT_EQ(count(c.messages(), "Waiting to finish loading.."), 7);
}

TEST(WebChatLimits, TheFirstLimitWaitLastsAbout3101SecondsWithText50Counting)
{
    Chat c;
    // The limit text is on the first page only, so the second click, after the wait, brings a page
    // that passes.
    c.replies = {reply_page("busy", "<p>You've reached our limit of messages per hour.</p>"),
                 reply_page("After the limit.")};
    // Minus one means not seen yet, since zero could be a real clock value.
    std::int64_t enabled_at = -1;
    std::int64_t disabled_at = -1;
    std::vector<std::string> text50;
    // Runs on the form's events and samples the state: the first time the timer is seen on, the
    // first time it is seen off after that, and each change of the seconds shown. Repeated values
    // are skipped, so entry n of text50 is the text at second n.
    c.form.on_events([&] {
        if (c.form.timer1_enabled() && enabled_at < 0) {
            enabled_at = c.clock.monotonic_ms();
        }
        if (!c.form.timer1_enabled() && enabled_at >= 0 && disabled_at < 0) {
            disabled_at = c.clock.monotonic_ms();
        }
        if (text50.empty() || text50.back() != c.form.text(controls::ChatWaitSeconds)) {
            text50.push_back(c.form.text(controls::ChatWaitSeconds));
        }
    });
    EXPECT_EQ(c.web.ask_chat_web("p", "startchat"), "After the limit.");
    // Stops the test if the timer was not seen going on and off, because the difference below
    // would then be computed from -1.
    ASSERT_GE(enabled_at, 0);
    ASSERT_GE(disabled_at, 0);
    EXPECT_NEAR(static_cast<double>(disabled_at - enabled_at) / 1000.0, 3101.0, 1.0);
    EXPECT_EQ(text50.size(), 3102u) << "0, then every second up to 3101";
    EXPECT_EQ(text50[1], "1");
    EXPECT_EQ(text50.back(), "3101");
    const auto messages = c.messages();
    EXPECT_THAT(messages, Contains("Limit reached wait 1hr"));
    EXPECT_THAT(messages, Contains("11 checkgpttime=101"));
    EXPECT_THAT(messages, Contains("Goto chatagain 11"));
    EXPECT_EQ(count(messages, "Sending: p"), 2) << "the same prompt again, in a new chat";
    EXPECT_EQ(c.browser.visited().size(), 2u);
    EXPECT_EQ(c.session.chat_wait_overtime, 0);
    EXPECT_EQ(c.session.chat_wait_seconds, 0) << "the passed page after the wait";
    EXPECT_FALSE(c.form.timer1_enabled());
}

TEST(WebChatLimits, ALimitRightAfterAnotherLastsAbout101Seconds)
{
    Chat c;
    // The second page has a red error box instead of the limit sentence. The driver treats it as a
    // limit too, hence two limit lines in the log.
    c.replies = {reply_page("busy", "<p>You've reached our limit of messages per hour.</p>"),
                 reply_page("error", "<div class=\"border-red-500 bg-red-500/10\">Something went wrong</div>"),
                 reply_page("Fine now.")};
    std::vector<std::int64_t> waits;
    std::int64_t started = -1;
    c.form.on_events([&] {
        if (c.form.timer1_enabled() && started < 0) {
            started = c.clock.monotonic_ms();
        } else if (!c.form.timer1_enabled() && started >= 0) {
            waits.push_back(c.clock.monotonic_ms() - started);
            // Setting this back arms the handler for the next wait, so each on and off pair of the
            // timer adds one entry.
            started = -1;
        }
    });
    EXPECT_EQ(c.web.ask_chat_web("p", "startchat"), "Fine now.");
    ASSERT_EQ(waits.size(), 2u);
    EXPECT_NEAR(waits[0] / 1000.0, 3101.0, 1.0);
    EXPECT_NEAR(waits[1] / 1000.0, 101.0, 1.0);
    const auto messages = c.messages();
    EXPECT_EQ(count(messages, "Limit reached wait 1hr"), 2);
    EXPECT_THAT(messages, Contains("22 checkgpttime=101"));
    EXPECT_THAT(messages, Contains("Goto chatagain 22"));
    // The shown seconds run on from the first wait into the second: 3101 + 101 = 3202.
    EXPECT_EQ(c.form.text(controls::ChatWaitSeconds), "3202");
}

TEST(WebChatLimits, TenThousandSecondsLetThePageThrough)
{
    Chat c;
    // The last page repeats, so every click here would bring the limit text again. A reply can
    // come back only because the 10000 seconds already waited let that page through, after which
    // the count returns to zero.
    c.session.chat_wait_seconds = 10000;
    c.replies = {reply_page("Limited but long waited.", "<p>You've reached our limit of messages per hour.</p>")};
    EXPECT_EQ(c.web.ask_chat_web("p", "startchat"), "Limited but long waited.");
    EXPECT_EQ(c.session.chat_wait_seconds, 0);
    EXPECT_FALSE(c.form.timer1_enabled());
}

TEST(WebChatLimits, QuitDuringTheWaitStopsTheTimer)
{
    Chat c;
    c.replies = {reply_page("busy", "<p>You've reached our limit of messages per hour.</p>")};
    // An unhindered request takes 880 ticks in the first sending test, so at tick 5000 the limit
    // page has been read and the wait is running. The exception leaves ask_chat_web, and the timer
    // must be off by then.
    c.form.at_tick(5000, [&] { c.form.request_quit(); });
    EXPECT_THROW(c.web.ask_chat_web("p", "startchat"), QuitRequested);
    EXPECT_FALSE(c.form.timer1_enabled());
}

TEST(WebChatReplyCut, TheReplyElementsWholeText)
{
    const std::string element = "<div class=\"markdown prose w-full break-words dark:prose-invert light\">";
    // Follows the reply in many cases; its Copy label must not show up in the cut text.
    const std::string after = "<div class=\"mt-1 flex\"><button>Copy</button></div>";
    struct Case
    {
        const char* name;
        std::string page;
        // An empty optional means that no reply is found, which differs from a reply with empty
        // text.
        std::optional<std::string> reply;
    };
    // Block ends and code lines come out as a backslash followed by n, two characters, as the raw
    // strings show. Outside code blocks runs of white space shrink to one space; inside them
    // indentation stays. Inner div elements are matched with their own end tags, so the first
    // closing tag does not end the reply. Reference 150 becomes an en dash, as HTML maps it from
    // Windows-1252. The literal before the final 5 is split because the hex escape would otherwise
    // take in that digit.
    const Case cases[] = {
        {"one paragraph", "<main>" + element + "<p>Good bass.</p></div>" + after, "Good bass."},
        {"quotes in the text, as the page writes them",
         element + "<p>A 12\" screen and &quot;Pro&quot; sound.</p></div>", "A 12\" screen and \"Pro\" sound."},
        {"a quote first", element + "<p>\"Aria\" is the best choice.</p></div>" + after,
         "\"Aria\" is the best choice."},
        {"paragraphs and a list with quoted attributes",
         element + "<p>First point.</p><ol start=\"2\"><li>Next</li><li>Last &amp; least</li></ol></div>" + after,
         R"(First point.\nNext\nLast & least)"},
        {"a code block keeps its lines and its markup-like text; the copy button is left out",
         element +
             "<p>Run this in <code>PowerShell</code>:</p><pre><div class=\"dark bg-gray-950\"><div class=\"flex\">"
             "<span>powershell</span><button class=\"flex\"><svg width=\"24\"><path d=\"M1 2\"></path></svg>Copy "
             "code</button></div><div class=\"p-4\"><code class=\"hljs\">$x = \"a&lt;b&gt;\"\n  Write-Host $x\n"
             "</code></div></div></pre><p>Done.</p></div>" +
             after,
         R"(Run this in PowerShell:\npowershell\n$x = "a<b>"\n  Write-Host $x\nDone.)"},
        {"elements of its own kind inside it",
         element + "<div><div>Inner</div></div><p>Outer   text,\n  spread</p></div><div>Not the reply</div>",
         R"(Inner\nOuter text, spread)"},
        {"references, a line break and a comment",
         element + "<p>caf&#233; &#x2014; 5&nbsp;W<br>next<!-- a > comment --> line</p></div>",
         "caf\xC3\xA9 \xE2\x80\x94 5 W\\nnext line"},
        {"references as the browser reads them", element + "<p>1 &#150; 2 &ndash; it&#8217;s &euro;5</p></div>",
         "1 \xE2\x80\x93 2 \xE2\x80\x93 it\xE2\x80\x99s \xE2\x82\xAC"
         "5"},
        {"a code block's lines written with CR LF or CR", element + "<pre>one\r\ntwo\rthree</pre><p>four</p></div>",
         R"(one\ntwo\nthree\nfour)"},
        {"the dark theme's element",
         "<div class=\"markdown prose w-full break-words dark:prose-invert dark\"><p>Reply.</p></div>", "Reply."},
        {"the first element of either theme",
         "<div class=\"markdown prose w-full break-words dark:prose-invert dark\"><p>First.</p></div>" + element +
             "<p>Second.</p></div>",
         "First."},
        {"a page that ends inside the reply", element + "<p>Cut off by the save", "Cut off by the save"},
        {"no theme in the class list",
         "<div class=\"markdown prose w-full break-words dark:prose-invert\"><p>Reply.</p></div>", std::nullopt},
        {"an element without text", element + "<p> </p></div>", std::nullopt},
        {"the class list outside a tag", "<p>markdown prose w-full break-words dark:prose-invert light</p>",
         std::nullopt},
    };
    for (const auto& c : cases) {
        const auto cut = cut_web_reply(c.page);
        // Checked first so that both optionals hold a value when they are dereferenced below.
        ASSERT_EQ(cut.has_value(), c.reply.has_value()) << c.name;
        if (cut) {
            EXPECT_EQ(cut->reply, *c.reply) << c.name;
        }
    }
}

TEST(WebChatReplyCut, NoReplyElementGivesNoResponse)
{
    Chat c;
    // The added paragraph makes the page differ from the one before the click, so this does not
    // count as an unchanged page and no restart follows. The wait ends normally and the page is
    // saved, but the cut finds no reply element, which gives ChatNoResponse instead of ChatStop.
    c.replies = {std::string(StartPage) + "<p>An error occurred.</p>"};
    EXPECT_EQ(c.web.ask_chat_web("p", "startchat"), ChatNoResponse);
    EXPECT_TRUE(fs::exists(c.app / "a_qq.html"));
}

} // namespace
} // namespace qf
