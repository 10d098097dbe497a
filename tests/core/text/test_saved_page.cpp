/*
 * Checks how saved_page_body cuts a saved web page down to what stands between its body tags. The
 * rows settle two questions: whether the text is a whole page at all, which means that an html
 * element comes first after nothing but a byte order mark, blanks, comments and a doctype, and
 * where its body starts and ends. Text that starts in another way comes back unchanged.
 */
#include "core/text/saved_page.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

TEST(SavedPageBody, WhatTheBrowserHoldsOfTheBody)
{
    struct Case
    {
        const char* what;
        const char* saved;
        const char* body;
    };
    // In the row with the script, the script's string holds a closing body tag of its own.
    // Stopping at the first one would lose the paragraph after it.
    const Case cases[] = {
        {"a page saved whole: its head and title are not in the body",
         "<!doctype html><html><head><title>Amazon.de: X : Y</title></head><body class=\"a\"><p>X</p></body></html>",
         "<p>X</p>"},
        {"tags in capitals", "<HTML><HEAD><TITLE>t</TITLE></HEAD><BODY>\n<p>X</p>\n</BODY></HTML>", "\n<p>X</p>\n"},
        {"the last </body> ends it, a body tag written in a script inside stays",
         "<html><body><script>w('<body>x</body>')</script><p>X</p></body>\n</html>",
         "<script>w('<body>x</body>')</script><p>X</p>"},
        {"a body that is never closed runs to the end", "<html><head></head><body><p>X</p>", "<p>X</p>"},
        {"a snapshot of the program is the body already, a body tag in its scripts included",
         "<div id=\"a\"></div><script>var s = '<html><body>';</script>",
         "<div id=\"a\"></div><script>var s = '<html><body>';</script>"},
        {"comments and a doctype before the html element",
         "\xEF\xBB\xBF <!-- saved --><!DOCTYPE html>\n<html><body>b</body></html>", "b"},
        {"a snapshot without html tag stays whole", "<div>x</div><script>'<body>'</script>",
         "<div>x</div><script>'<body>'</script>"},
        {"<bodyx> is no body tag", "<html><bodyx>a</bodyx><body>b</body></html>", "b"},
        {"a cut start tag gives nothing", "<html><body class=\"a", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(saved_page_body(c.saved), c.body) << c.what;
    }
}

} // namespace
} // namespace qf
