// The web chat's markers and scripts from chat-markers.txt: the shipped file, broken files, a changed
// application followed by editing the file, and the reply element of the dark theme.

#include "core/chat/chat.h"
#include "core/chat/web_chat.h"
#include "core/files/line_file.h"
#include "core/ports/page_scripts.h"
#include "core/run/activity_log.h"
#include "core/run/session_state.h"
#include "core/text/strings.h"

#include "fakes/fake_browser.h"
#include "fakes/fake_form.h"
#include "support/temp_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace qf {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::HasSubstr;

// The .test top-level domain is reserved for testing, so this address belongs to no real site. The
// fake browser serves its page under the same constant that the chat is built with, so the two
// must stay equal.
constexpr const char* ChatAddress = "https://chat.example.test/";

// An unreadable file becomes an empty text here instead of stopping the test, so its absence shows
// up only in later comparisons.
std::string shipped_file()
{
    return read_file(fs::path(QUILLFORGE_DATA) / "chat-markers.txt").value_or("");
}

// The markers exist twice, in the data file and compiled in as shipped(). This test ties the two
// copies together: a change to one without the other fails here.
TEST(WebChatMarkersFile, TheShippedFileHoldsTodaysMarkersAndScripts)
{
    const WebChatMarkersRead read = read_web_chat_markers(fs::path(QUILLFORGE_DATA) / "chat-markers.txt");
    EXPECT_EQ(read.problem, "");
    EXPECT_EQ(read.markers, WebChatMarkers::shipped());
    const WebChatMarkers& markers = read.markers;
    EXPECT_EQ(markers.focus_prompt_box_script(), page_scripts::FocusPromptBox);
    EXPECT_EQ(markers.select_prompt_box_script(), page_scripts::SelectPromptBox);
    EXPECT_EQ(markers.send_script, page_scripts::PressSend);
    // The scripts built from the file must match the free function prompt_script for a plain text,
    // for one with a quote, a backslash and a line break, and for U+2028 (bytes E2 80 A8), a line
    // separator that older JavaScript does not allow inside a string literal.
    for (const std::string prompt : {"plain", "it's a \\ test\r\nline two", "sep\xE2\x80\xA8here"}) {
        EXPECT_EQ(markers.prompt_script(prompt), prompt_script(prompt)) << prompt;
    }
    EXPECT_EQ(markers.login, chat_markers::Login);
    // ElementsAre fixes the number and the order of the texts as well as their wording.
    EXPECT_THAT(markers.start_page,
                ::testing::ElementsAre(">Plan an itinerary<", ">Plan a trip<", ">Create a personal webpage for me<"));
}

// Each case checks both halves of the result: the exact problem text and the complete shipped set,
// so a caller can use the markers without looking at the problem first.
TEST(WebChatMarkersFile, AMissingOrBrokenFileGivesTheShippedValuesAndSaysWhy)
{
    struct Case
    {
        const char* name;
        // No value means that no file is written at all, while an empty string writes a file of
        // zero bytes; the two give different problems.
        std::optional<std::string> content;
        const char* problem;
    };
    const std::string shipped = shipped_file();
    // The cases that append a line keep the shipped text whole, so only the added line can cause
    // the problem. They rely on the shipped file ending with a line break, since the addition
    // would otherwise join its last line. The last case turns every reply-element line into a #
    // line, which leaves that marker without a value.
    const Case cases[] = {
        {"missing", std::nullopt, "chat-markers.txt: not found; the built-in chat markers are used"},
        {"empty", "", "chat-markers.txt: a marker is missing; the built-in chat markers are used"},
        {"unknown key", shipped + "reply-elemnt=x\r\n",
         "chat-markers.txt: unknown key reply-elemnt; the built-in chat markers are used"},
        {"no =", shipped + "login\r\n",
         "chat-markers.txt: the line \"login\" has no =; the built-in chat markers are used"},
        {"empty value", shipped + "send-script=\r\n",
         "chat-markers.txt: send-script has no value; the built-in chat markers are used"},
        {"no reply element", replace_all(shipped, "reply-element=", "# reply-element="),
         "chat-markers.txt: a marker is missing; the built-in chat markers are used"},
    };
    for (const Case& each : cases) {
        // A new folder for each case keeps a file written by one case out of the next.
        test::TempFolder folder;
        if (each.content) {
            ASSERT_TRUE(write_file_atomic(folder / "chat-markers.txt", *each.content));
        }
        const WebChatMarkersRead read = read_web_chat_markers(folder / "chat-markers.txt");
        EXPECT_EQ(read.problem, each.problem) << each.name;
        EXPECT_EQ(read.markers, WebChatMarkers::shipped()) << each.name;
    }
}

TEST(WebChatMarkersFile, TheReplyElementIsFoundInEitherTheme)
{
    struct Case
    {
        std::string page;
        std::optional<std::string> reply;
    };
    // The same ending closes every reply, so the cases differ in the class of the reply element
    // and in how many there are.
    const std::string tail = "</p></div><div class=\"flex\">";
    const Case cases[] = {
        {"<div class=\"markdown prose w-full break-words dark:prose-invert light\"><p>Light reply." + tail,
         "Light reply."},
        {"<div class=\"markdown prose w-full break-words dark:prose-invert dark\"><p>Dark reply." + tail,
         "Dark reply."},
        // The first reply element of the page counts, whichever theme it carries.
        {"<div class=\"markdown prose w-full break-words dark:prose-invert dark\"><p>First one." + tail +
             "<div class=\"markdown prose w-full break-words dark:prose-invert light\"><p>Second." + tail,
         "First one."},
        {"<div class=\"markdown prose w-full break-words\"><p>No theme." + tail, std::nullopt},
    };
    for (const Case& each : cases) {
        const auto cut = cut_web_reply(each.page);
        // This must stop the test on a mismatch, because the comparison below dereferences
        // each.reply, which holds a value only when both sides agree.
        ASSERT_EQ(cut.has_value(), each.reply.has_value()) << each.page;
        if (cut) {
            EXPECT_EQ(cut->reply, *each.reply);
        }
    }
}

// The application changed: a new prompt box id, send button and reply element. The user edits the file
// and the next prompt uses it; the log tells once that a missing file left the shipped values in use.
TEST(WebChatMarkersFile, TheWebChatUsesTheFileAtEveryCall)
{
    test::TempFolder app;
    test::FakeClock clock;
    test::FakeForm form{clock};
    ActivityLog log{form};
    test::FakeBrowser browser{&form.flags()};
    SessionState session{app.path()};
    WebChat web{form, log, browser, session, ChatAddress};

    const std::string changed_start = "<main><p>>What can I help with?<</p><div id=\"composer\"></div></main>";
    const std::string changed_reply =
        changed_start + "<div class=\"answer-body theme-dim\"><p>New layout reply.</p></div><div class=\"x\">";
    browser.serve(ChatAddress, changed_start);
    // The page changes only when exactly this script runs. The shipped send script therefore
    // leaves the start page standing, and a reply can appear only after the edited script was
    // used.
    browser.on_script([&](const std::string& script) {
        if (script == "document.querySelector('#send').click();") {
            browser.set_current_markup(changed_reply);
        }
    });

    // A replacement whose search text is not in the shipped file changes nothing and reports
    // nothing, so a reworded data file shows up only as a failure further down.
    std::string edited = shipped_file();
    edited = replace_all(edited, "start-page=>Plan a trip<", "start-page=>What can I help with?<");
    edited = replace_all(edited, "prompt-box-id=prompt-textarea", "prompt-box-id=composer");
    edited = replace_all(edited, "send-script=document.getElementsByClassName('text-white')[0].click();",
                         "send-script=document.querySelector('#send').click();");
    // Added as a further line instead of replacing one: the reply-element key may occur more than
    // once.
    edited += "reply-element=answer-body theme-dim\r\n";

    // Without the file the shipped send script does nothing on the changed page: the call gives up.
    EXPECT_EQ(web.ask_chat_web("first", "startchat"), ChatStop);
    // The same WebChat object goes on to the second call, so that call can succeed only by reading
    // the file anew.
    ASSERT_TRUE(write_file_atomic(app / "chat-markers.txt", edited));
    EXPECT_EQ(web.ask_chat_web("second", "startchat"), "New layout reply.");

    // The single prompt-box-id key has to reach both the focus script and the script that fills in
    // the prompt.
    const auto& calls = browser.calls();
    EXPECT_THAT(calls, Contains("run document.getElementById('composer').focus();"));
    EXPECT_THAT(calls, Contains("run document.getElementById('composer').value = 'second';"));
    const auto messages = form.log_messages();
    // Counted, because Contains would also accept a repeated message. The first call finds no file
    // and the second does, which leaves one entry.
    EXPECT_EQ(
        std::count(messages.begin(), messages.end(), "chat-markers.txt: not found; the built-in chat markers are used"),
        1);
}

} // namespace
} // namespace qf
