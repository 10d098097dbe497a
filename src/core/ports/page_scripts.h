#pragma once

#include <string>
#include <string_view>

// Every script the program sends to a page in the embedded browser, in one place. Expressions are read
// back with Browser::eval_script, statements are run with Browser::run_script.
namespace qf::page_scripts {

// The markup of the page's body as it stands, scripts' changes included.
inline constexpr const char* BodyMarkup = "document.body.innerHTML";

// Store product page: opens the SiteStripe bar's short link box (the first a-declarative element).
inline constexpr const char* SiteStripeClick = "document.getElementsByClassName('a-declarative')[0].click();";

// Chat web application: the prompt box and the send button.
inline constexpr const char* FocusPromptBox = "document.getElementById('prompt-textarea').focus();";
inline constexpr const char* SelectPromptBox = "document.getElementById('prompt-textarea').select();";
inline constexpr const char* PressSend = "document.getElementsByClassName('text-white')[0].click();";

// Puts `literal`, a script string literal with its quotes (as script_literal makes it), into the prompt box.
inline std::string set_prompt_box(std::string_view literal)
{
    return "document.getElementById('prompt-textarea').value = " + std::string(literal) + ";";
}

// The page's own test form: the value of its text field txt1, shown when it posts btn1_click.
inline constexpr const char* TestFieldValue = "document.getElementById('txt1').value";

} // namespace qf::page_scripts
