#include "core/assembly/question_blocks.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

std::string heading(const std::string& text)
{
    return "<!-- wp:heading {\"level\":3} -->\n<h3>" + text + "</h3>\n<!-- /wp:heading -->\n";
}

std::string paragraph(const std::string& text)
{
    return "<!-- wp:paragraph -->\n<p>" + text + "</p>\n<!-- /wp:paragraph -->\n";
}

// The questions-and-answers reply in the forms the chat gives it, each as blocks.
TEST(TextTransforms, QuestionsAndAnswersBecomeHeadingAndParagraphBlocks)
{
    struct Case
    {
        const char* name;
        std::string reply;
        std::string blocks;
    };
    const Case cases[] = {
        {"question and answer on one line, escaped line breaks",
         "Q: Are they safe? A: Yes, very low power.\\nQ: How long do they last? A: Usually 3\xE2\x80\x93"
         "5 years.",
         heading("Are they safe?") + paragraph("Yes, very low power.") + heading("How long do they last?") +
             paragraph("Usually 3\xE2\x80\x93"
                       "5 years.")},
        {"numbered questions in bold, answers on the lines below, an introduction first",
         "Here are four questions about speakers:\\n\\n1. **Is it waterproof?**\\nMost are IPX7.\\nSome are not."
         "\\n\\n2. **Does it pair with two phones?**\\nYes.",
         paragraph("Here are four questions about speakers:") + heading("Is it waterproof?") +
             paragraph("Most are IPX7.<br>Some are not.") + heading("Does it pair with two phones?") +
             paragraph("Yes.")},
        {"long markers with numbers and real line breaks",
         "Question 1: Can I charge it by USB?\r\nAnswer: Yes, USB-C.\nQuestion 2: Is there a case?\nAnswer: No.",
         heading("Can I charge it by USB?") + paragraph("Yes, USB-C.") + heading("Is there a case?") +
             paragraph("No.")},
        {"bold short markers", "**Q1:** Does it float? **A1:** It does.",
         heading("Does it float?") + paragraph("It does.")},
        {"a question without its answer", "Q: Why?", heading("Why?")},
        {"words that only start like a marker are text",
         "Quality matters. A good speaker lasts.\\nAnswer the call with one button. Q.E.D.",
         paragraph("Quality matters. A good speaker lasts.<br>Answer the call with one button. Q.E.D.")},
        {"no question at all: one paragraph with its line breaks", "Just one\\nanswer & more  ",
         paragraph("Just one<br>answer & more")},
        {"empty", "", paragraph("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(question_blocks(c.reply), c.blocks);
    }
}

} // namespace
} // namespace qf
