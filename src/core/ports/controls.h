#pragma once

#include <array>
#include <string_view>

// The controls of the main window that the logic reads and writes, declared once. Each handle is a
// small value of its kind holding the control's name on the window (Text6, Check2, Command5, ...):
// the window gives every widget that name, prefs.txt and the tests rely on it, and the form port takes
// the handles, so a control of the wrong kind or a misspelt name does not compile.
namespace qf::controls {

// A text box, single-line or multi-line (the reply pane and the page text holder are multi-line).
struct TextBox
{
    std::string_view name;
    friend constexpr bool operator==(TextBox, TextBox) = default;
};

struct CheckBox
{
    std::string_view name;
    friend constexpr bool operator==(CheckBox, CheckBox) = default;
};

// The option buttons form one group: selecting one clears the other.
struct OptionButton
{
    std::string_view name;
    friend constexpr bool operator==(OptionButton, OptionButton) = default;
};

// Either two-state kind: what the form's checked and set_checked address.
struct Toggle
{
    constexpr Toggle(CheckBox box) : name(box.name) {}
    constexpr Toggle(OptionButton option) : name(option.name) {}

    std::string_view name;
    friend constexpr bool operator==(Toggle, Toggle) = default;
};

struct CommandButton
{
    std::string_view name;
    friend constexpr bool operator==(CommandButton, CommandButton) = default;
};

struct ListBox
{
    std::string_view name;
    friend constexpr bool operator==(ListBox, ListBox) = default;
};

// --- Text boxes ---
// Run counters, grey and written only by the running operations.
inline constexpr TextBox CurrentPage{"Text5"};         // "No of pages to build:" (the page being built)
inline constexpr TextBox PagesToBuild{"Text4"};        // "... of" (how many pages a run builds)
inline constexpr TextBox CurrentProductLink{"Text23"}; // "Product link:"
inline constexpr TextBox ProductLinkCount{"Text24"};   // "... of" after the product link
inline constexpr TextBox ChatWaitSeconds{"Text50"};    // seconds the web chat has waited for its reply
inline constexpr TextBox ApiKey{"Text29"};             // "ChatGPT API Key:"

// Options.
inline constexpr TextBox SmallImageHeight{"Text2"};     // "Sml Img Height:"
inline constexpr TextBox BigImageHeight{"Text3"};       // "Big Img Height:"
inline constexpr TextBox PostIdStart{"Text6"};          // "Post ID start:"
inline constexpr TextBox LinkPageLimit{"Text32"};       // pages of links read, beside "Get Links Only"
inline constexpr TextBox WebsiteImagesFolder{"Text37"}; // "Website Images Folder:"
inline constexpr TextBox WebsiteDomain{"Text30"};       // "Website Domain:"
inline constexpr TextBox AmazonCountry{"Text7"};        // "Amazon Country:"
inline constexpr TextBox GeneralSubject{"Text22"};      // "General Subject:"
inline constexpr TextBox AmazonStartUrl{"Text25"};      // "Amazon Start URL:"

// The chat prompts of "ChatGPT Commands to build page", with the product counter among them.
inline constexpr TextBox PromptH1Title{"Text8"};         // "H1-title="
inline constexpr TextBox PromptH1Paragraph{"Text9"};     // "H1-paragraph="
inline constexpr TextBox PromptH2Title{"Text10"};        // "H-2-title.="
inline constexpr TextBox PromptParagraph1{"Text11"};     // "paragraph-1="
inline constexpr TextBox PromptH3Title{"Text12"};        // "H-3-title.="
inline constexpr TextBox PromptParagraph2{"Text13"};     // "paragraph-2="
inline constexpr TextBox PromptMiscSummary{"Text14"};    // "misc-summary="
inline constexpr TextBox CurrentProduct{"Text21"};       // "Product no:"
inline constexpr TextBox ProductCount{"Text20"};         // "... of" after the product number
inline constexpr TextBox PriceLinkText{"Text1"};         // "Check price here", the text of a product's link
inline constexpr TextBox PromptProductSummary{"Text15"}; // "product-*-summary"
inline constexpr TextBox PromptProductMake{"Text16"};    // "product-*-make"
inline constexpr TextBox PromptBestSummary{"Text17"};    // "Best-summary-*"

// The prompt and reply panes of a completion call, over the browser.
inline constexpr TextBox PromptPane{"Text27"};
inline constexpr TextBox ReplyPane{"Text26"};

// The hidden holder of the page text under assembly.
inline constexpr TextBox PageText{"rtb1"};

// --- Check boxes ---
inline constexpr CheckBox ContinueBuild{"Check1"};        // "Continue build"
inline constexpr CheckBox GetLinksOnly{"Check2"};         // "Get Links Only"
inline constexpr CheckBox LimitTitleFirstComma{"Check3"}; // "Limit Title first comma"
inline constexpr CheckBox UseChatGpt{"Check8"};           // "Use ChatGPT"

// --- Option buttons: the chat back-end ---
inline constexpr OptionButton ChatGptApi{"Option1"};  // "ChatGPT API"
inline constexpr OptionButton ChatGptFree{"Option2"}; // "ChatGPT Free"

// --- Command buttons ---
inline constexpr CommandButton Resize{"Command1"}; // off the visible area, without action
inline constexpr CommandButton BuildPages{"Command2"};
inline constexpr CommandButton Quit{"Command3"};
inline constexpr CommandButton ResetPrefs{"Command4"};
inline constexpr CommandButton StopBuild{"Command5"};
inline constexpr CommandButton ReportBug{"Command7"};
inline constexpr CommandButton Continue{"Command9"};
inline constexpr CommandButton HelpHowTo{"Command11"};
inline constexpr CommandButton TestChatApi{"Command12"};
inline constexpr CommandButton SavePrefs{"Command23"};

// --- List boxes ---
inline constexpr ListBox ActivityLog{"List1"};

// Every handle of each kind, in the order of their names' numbers.
inline constexpr std::array AllTextBoxes{
    PriceLinkText,
    SmallImageHeight,
    BigImageHeight,
    PagesToBuild,
    CurrentPage,
    PostIdStart,
    AmazonCountry,
    PromptH1Title,
    PromptH1Paragraph,
    PromptH2Title,
    PromptParagraph1,
    PromptH3Title,
    PromptParagraph2,
    PromptMiscSummary,
    PromptProductSummary,
    PromptProductMake,
    PromptBestSummary,
    ProductCount,
    CurrentProduct,
    GeneralSubject,
    CurrentProductLink,
    ProductLinkCount,
    AmazonStartUrl,
    ReplyPane,
    PromptPane,
    ApiKey,
    WebsiteDomain,
    LinkPageLimit,
    WebsiteImagesFolder,
    ChatWaitSeconds,
    PageText,
};
inline constexpr std::array AllCheckBoxes{ContinueBuild, GetLinksOnly, LimitTitleFirstComma, UseChatGpt};
inline constexpr std::array AllOptionButtons{ChatGptApi, ChatGptFree};
inline constexpr std::array AllCommandButtons{Resize,    BuildPages, Quit,      ResetPrefs,  StopBuild,
                                              ReportBug, Continue,   HelpHowTo, TestChatApi, SavePrefs};
inline constexpr std::array AllListBoxes{ActivityLog};

} // namespace qf::controls
