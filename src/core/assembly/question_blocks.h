#pragma once

// The questions and answers, and the opening's paragraphs, as WordPress blocks.

#include <string>
#include <string_view>

namespace qf {

// The questions-and-answers reply as WordPress blocks: each question a heading block (level 3), its answer a
// paragraph block. A question is a line that starts "Q:", "Q1:", "Question:" (or with "." for ":") or ends in
// "?"; an answer starts "A:", "Answer:" or is what follows its question up to the next one, on the same line
// or the lines after it (lines broken by real line breaks or the escaped "\n"). Numbers and "**" around a
// question are dropped. Text before the first question becomes paragraph blocks of its own; a reply without
// any question is one paragraph block with its line breaks as "<br>".
std::string question_blocks(std::string_view reply);

// `text` with each paragraph block that holds two paragraphs or more made into one block a paragraph, as the
// block editor keeps them: inside "<!-- wp:paragraph -->" ... "<!-- /wp:paragraph -->" every "</p><p>" (an
// opening text asked for as two paragraphs arrives joined so) closes the block and opens the next. Blocks
// with attributes, and text outside paragraph blocks, are left as they are.
std::string split_paragraph_blocks(std::string text);

} // namespace qf
