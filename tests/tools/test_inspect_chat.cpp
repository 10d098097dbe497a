// quillforge-inspect's chat sub-commands as a user runs them: the real program on fixture files.

#include "support/run_inspect.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

using qf::test::inspect;

// Runs the api-reply and web-reply sub-commands on one file at a time and compares what they print
// with literal text. Most inputs are fixtures found through fixture(); the bodies that must be
// exact to the byte are written out in the test and saved to a temporary folder first. Exit code 0
// means that the file was judged, whatever the verdict, and 2 that there was nothing to judge.
std::string fixture(const std::string& name)
{
    return std::string(QUILLFORGE_FIXTURES) + "/" + name;
}

TEST(InspectApiReply, ReplyOrOutcomeOfEachResponseBody)
{
    struct Case
    {
        const char* file;
        const char* out;
    };
    // The rejected key gives two lines, because the key's message is printed apart from the
    // outcome, which here is an empty reply. In the expected text "\\n" is a backslash and an n,
    // as a line break inside a reply is shown.
    const Case cases[] = {
        {"completions/pretty-two-newlines.json", "reply: These headphones last a whole day on one charge.\n"},
        {"completions/pretty-inner-newline.json",
         "reply: The sound is clear and rich.\\nThe bass never gets muddy at high volume.\n"},
        {"completions/quota-exceeded.json", "quota exhausted: STOP-NOWNOW\n"},
        {"completions/no-text-member.json", "no completion text: the reply is empty\n"},
        {"completions/incorrect-key.json",
         "key rejected: the box \"API is incorrect, please check\" is shown\nno completion text: the reply is empty\n"},
        {"completions/compact-short.json", "completion too short: adds 1 to the short-text count and sends again\n"},
        {"completions/pretty-empty-completion.json", "nothing left after trimming: sends again\n"},
        {"chat/empty-file.txt", "empty response: adds 1 to the empty-response count and sends again\n"},
    };
    for (const auto& c : cases) {
        const auto outcome = inspect("api-reply " + fixture(c.file));
        EXPECT_EQ(outcome.code, 0) << c.file;
        EXPECT_EQ(outcome.out, c.out) << c.file;
    }
}

// Bodies of either endpoint, told apart by their shape, give the reply as a run stores it: decoded, every
// character kept, line breaks as the two characters \n.
TEST(InspectApiReply, BodiesOfBothEndpointsGiveTheReplyAsStored)
{
    struct Case
    {
        std::string body;
        std::string out;
    };
    const Case cases[] = {
        {"{\n  \"object\": \"text_completion\",\n  \"choices\": [\n    {\n      \"text\": \"\\n\\nHe hires "
         "\\\"perception manager\\\" Dick Pender.\",\n      \"index\": 0\n    }\n  ]\n}\n",
         "reply: He hires \"perception manager\" Dick Pender.\n"},
        {R"({"choices":[{"text":"Save it to C:\\temp first.\tThen \u00e9 \ud83c\udf89\n\nDone.","index":0}]})",
         "reply: Save it to C:\\temp first.\tThen \xC3\xA9 \xF0\x9F\x8E\x89\\n\\nDone.\n"},
        {R"({"object":"chat.completion","choices":[{"index":0,"message":{"role":"assistant","content":)"
         R"("\"Best Headphones for Running\""}}]})",
         "reply: Best Headphones for Running\n"},
        {"{\n  \"choices\": [\n    {\n      \"index\": 0,\n      \"message\": {\n        \"role\": \"assistant\",\n"
         "        \"content\": \"Owners call it \\\"the one to beat\\\"\"\n      }\n    }\n  ]\n}\n",
         "reply: Owners call it \"the one to beat\"\n"},
    };
    qf::test::TempFolder folder;
    for (const auto& c : cases) {
        const auto file = folder / "chatgpt-api-response.txt";
        // The unnamed stream is closed at the end of this statement, so the body is on disk before
        // the program starts; each row overwrites the file of the one before.
        std::ofstream(file, std::ios::binary) << c.body;
        const auto outcome = inspect("api-reply " + file.string());
        EXPECT_EQ(outcome.code, 0) << c.body;
        EXPECT_EQ(outcome.out, c.out) << c.body;
    }
}

// The markers are reported whether or not a reply was found. NORESPONSE stands for a page from
// which no reply could be cut.
TEST(InspectWebReply, ReplyAndMarkersOfSavedChatPages)
{
    struct Case
    {
        const char* file;
        const char* out;
    };
    const Case cases[] = {
        {"chat/saved-reply.html",
         "reply: The speaker is small but loud.\\nBattery life is twelve hours.\nhourly limit: no\nred error box: "
         "no\nlogin marker: no\n"},
        {"chat/saved-limits.html", "reply: NORESPONSE\nhourly limit: yes\nred error box: yes\nlogin marker: no\n"},
        {"chat/saved-login.html", "reply: NORESPONSE\nhourly limit: no\nred error box: no\nlogin marker: yes\n"},
    };
    for (const auto& c : cases) {
        const auto outcome = inspect("web-reply " + fixture(c.file));
        EXPECT_EQ(outcome.code, 0) << c.file;
        EXPECT_EQ(outcome.out, c.out) << c.file;
    }
}

// Each sub-command takes exactly one file: none, two or an unreadable one gives 2 and leaves
// standard output empty.
TEST(InspectChat, MissingFileOrArgumentsAreRefused)
{
    for (const char* arguments : {"api-reply", "web-reply", "api-reply a b", "web-reply /no/such/file.html"}) {
        const auto outcome = inspect(arguments);
        EXPECT_EQ(outcome.code, 2) << arguments;
        EXPECT_EQ(outcome.out, "") << arguments;
    }
}

} // namespace
