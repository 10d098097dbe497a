#pragma once

#include "core/ports/controls.h"

#include <array>
#include <string_view>

// The main window's control table: every control of form1 with its kind, parent, caption or default text
// and place. The window is built from it, and its tests check the built window against it.
namespace qf::window_table {

// The layout is kept in twips, the unit the window was drawn in; 15 twips make one pixel, rounded to the
// nearest.
inline constexpr int px(int twips)
{
    return (twips + 7) / 15;
}

enum class Kind {
    Frame,
    Label,
    TextBox,
    MultiLineTextBox,
    CheckBox,
    OptionButton,
    CommandButton,
    ListBox,
    PictureBox,
    BrowserHost,
};

// One control: its kind, name, parent (empty for the window itself), caption or default text, and
// place in twips from the top left of the parent. A width or height of 0 means "fit the text", which is
// how labels, check boxes and option buttons size themselves.
struct Control
{
    Kind kind;
    std::string_view name;
    std::string_view parent;
    const char* text;
    int x;
    int y;
    int width;
    int height;
};

// Single-line text boxes without a drawn height take the height of the boxes they line up with.
inline constexpr int BoxHeight = 264;
inline constexpr int ToggleHeight = 240;

// The eleven prompt rows of "ChatGPT Commands to build page" sit 300 twips apart; their boxes share one
// left edge and end at 6852, like the API key box above them.
inline constexpr int PromptRow0 = 240;
inline constexpr int PromptStep = 300;
inline constexpr int PromptBoxX = 1680;
inline constexpr int PromptBoxRight = 6852;
inline constexpr int LabelDrop = 36; // labels sit a little lower than their box, so the texts share a baseline

inline constexpr int row_y(int row)
{
    return PromptRow0 + row * PromptStep;
}

// Creation order is stacking order: a later sibling is drawn over an earlier one, so the prompt panes come
// after picWV (they show over the browser) and Check8 after Frame6 (its box reaches down to the frame's edge).
inline constexpr std::array Controls{
    // The browser half and its two panes.
    Control{Kind::Frame, "Frame2", "", "", 0, 0, 8232, 8592},
    Control{Kind::BrowserHost, "picWV", "Frame2", "", 60, 120, 8112, 8412},
    Control{Kind::TextBox, controls::PromptPane.name, "Frame2", "", 0, 0, 8112, 504},
    Control{Kind::MultiLineTextBox, controls::ReplyPane.name, "Frame2", "", 0, 480, 8112, 7944},

    // The activity log.
    Control{Kind::Frame, "Frame1", "", "", 8280, 0, 6912, 1521},
    Control{Kind::ListBox, controls::ActivityLog.name, "Frame1", "", 60, 140, 6792, 1200},

    // Run commands, chat back-end, counters and the API key.
    Control{Kind::Frame, "Frame3", "", "Controls", 8280, 1495, 6912, 1573},
    Control{Kind::CommandButton, controls::BuildPages.name, "Frame3", "Build Pages", 60, 240, 1212, 312},
    Control{Kind::CommandButton, controls::Continue.name, "Frame3", "Continue", 1380, 220, 972, 312},
    Control{Kind::CommandButton, controls::StopBuild.name, "Frame3", "Stop Build", 2460, 220, 972, 312},
    Control{Kind::CommandButton, controls::TestChatApi.name, "Frame3", "Test Chat API", 3540, 220, 1632, 312},
    Control{Kind::Frame, "Frame6", "Frame3", "", 5280, 300, 1572, 612},
    Control{Kind::OptionButton, controls::ChatGptApi.name, "Frame6", "ChatGPT API", 60, 120, 0, 0},
    Control{Kind::OptionButton, controls::ChatGptFree.name, "Frame6", "ChatGPT Free", 60, 360, 0, 0},
    Control{Kind::CheckBox, controls::UseChatGpt.name, "Frame3", "Use ChatGPT", 5340, 140, 0, 0},
    Control{Kind::CommandButton, controls::ReportBug.name, "Frame3", "Report Bug", 1380, 600, 1032, 312},
    Control{Kind::CommandButton, controls::HelpHowTo.name, "Frame3", "Help / HowTo", 2520, 600, 1152, 312},
    Control{Kind::CommandButton, controls::Quit.name, "Frame3", "Quit", 3780, 600, 792, 312},
    Control{Kind::TextBox, controls::ChatWaitSeconds.name, "Frame3", "0", 4740, 600, 432, BoxHeight},
    Control{Kind::Label, "Label2", "Frame3", "No of pages to build:", 120, 996, 0, 0},
    Control{Kind::TextBox, controls::CurrentPage.name, "Frame3", "0", 1800, 960, 312, BoxHeight},
    Control{Kind::Label, "Label26", "Frame3", "of", 2148, 996, 0, 0},
    Control{Kind::TextBox, controls::PagesToBuild.name, "Frame3", "1", 2400, 960, 492, BoxHeight},
    Control{Kind::Label, "Label24", "Frame3", "Product link:", 3300, 996, 0, 0},
    Control{Kind::TextBox, controls::CurrentProductLink.name, "Frame3", "0", 4380, 960, 264, BoxHeight},
    Control{Kind::Label, "Label25", "Frame3", "of", 4680, 996, 0, 0},
    Control{Kind::TextBox, controls::ProductLinkCount.name, "Frame3", "5", 4920, 960, 372, BoxHeight},
    Control{Kind::CheckBox, controls::ContinueBuild.name, "Frame3", "Continue build", 5340, 990, 0, 0},
    Control{Kind::Label, "Label30", "Frame3", "ChatGPT API Key:", 120, 1300, 0, 0},
    Control{Kind::TextBox, controls::ApiKey.name, "Frame3", "", 1680, 1260, 5172, BoxHeight},

    // Options.
    Control{Kind::Frame, "Frame5", "", "Options", 8280, 3060, 6912, 1992},
    Control{Kind::Label, "Label13", "Frame5", "Sml Img Height:", 120, 216, 0, 0},
    Control{Kind::TextBox, controls::SmallImageHeight.name, "Frame5", "135", 1500, 180, 612, BoxHeight},
    Control{Kind::Label, "Label27", "Frame5", "Post ID start:", 5160, 216, 0, 0},
    Control{Kind::TextBox, controls::PostIdStart.name, "Frame5", "250", 6240, 180, 612, BoxHeight},
    Control{Kind::Label, "Label1", "Frame5", "Big Img Height:", 120, 528, 0, 0},
    Control{Kind::TextBox, controls::BigImageHeight.name, "Frame5", "300", 1500, 480, 612, BoxHeight},
    Control{Kind::CheckBox, controls::GetLinksOnly.name, "Frame5", "Get Links Only", 2580, 500, 0, 0},
    Control{Kind::TextBox, controls::LinkPageLimit.name, "Frame5", "10", 4020, 480, 492, BoxHeight},
    Control{Kind::CommandButton, controls::SavePrefs.name, "Frame5", "Save Prefs", 4560, 480, 1092, 255},
    Control{Kind::CommandButton, controls::ResetPrefs.name, "Frame5", "Reset Prefs", 5760, 480, 1092, 252},
    Control{Kind::Label, "Label4", "Frame5", "Website Images Folder:", 120, 816, 0, 0},
    Control{Kind::TextBox, controls::WebsiteImagesFolder.name, "Frame5",
            "https://www.example.com/wp-content/uploads/2024/04/", 2160, 780, 4692, BoxHeight},
    Control{Kind::Label, "Label31", "Frame5", "Website Domain:", 120, 1116, 0, 0},
    Control{Kind::TextBox, controls::WebsiteDomain.name, "Frame5", "https://www.example.com", 1680, 1080, 2892,
            BoxHeight},
    Control{Kind::CheckBox, controls::LimitTitleFirstComma.name, "Frame5", "Limit Title first comma", 4740, 1120, 0, 0},
    Control{Kind::Label, "Label6", "Frame5", "Amazon Country:", 120, 1430, 0, 0},
    Control{Kind::TextBox, controls::AmazonCountry.name, "Frame5", "www.amazon.com", 1680, 1380, 1332, BoxHeight},
    Control{Kind::Label, "Label23", "Frame5", "General Subject:", 3120, 1428, 0, 0},
    Control{Kind::TextBox, controls::GeneralSubject.name, "Frame5", "Bluetooth Headphones", 4620, 1380, 2232,
            BoxHeight},
    Control{Kind::Label, "Label5", "Frame5", "Amazon Start URL:", 120, 1740, 0, 0},
    Control{Kind::TextBox, controls::AmazonStartUrl.name, "Frame5",
            "https://www.amazon.com/Best-Sellers-Portable-Bluetooth-Speakers/zgbs/electronics/16700224031", 1740, 1680,
            5112, BoxHeight},

    // The chat prompts. Every default ends in one blank: the build appends the subject or the product's
    // name to it directly.
    Control{Kind::Frame, "Frame4", "", "ChatGPT Commands to build page", 8280, 5040, 6912, 3552},
    Control{Kind::Label, "Label7", "Frame4", "H1-title=", 120, row_y(0) + LabelDrop, 0, 0},
    Control{Kind::TextBox, controls::PromptH1Title.name, "Frame4", "write a 4 to 6 word variation on best ", PromptBoxX,
            row_y(0), PromptBoxRight - PromptBoxX, BoxHeight},
    Control{Kind::Label, "Label8", "Frame4", "H1-paragraph=", 120, row_y(1) + LabelDrop, 0, 0},
    Control{Kind::TextBox, controls::PromptH1Paragraph.name, "Frame4", "write 2 paragraphs about ", PromptBoxX,
            row_y(1), PromptBoxRight - PromptBoxX, BoxHeight},
    Control{Kind::Label, "Label9", "Frame4", "H-2-title.=", 120, row_y(2) + LabelDrop, 0, 0},
    Control{Kind::TextBox, controls::PromptH2Title.name, "Frame4", "write a title about what to look for in ",
            PromptBoxX, row_y(2), PromptBoxRight - PromptBoxX, BoxHeight},
    Control{Kind::Label, "Label10", "Frame4", "paragraph-1=", 120, row_y(3) + LabelDrop, 0, 0},
    Control{Kind::TextBox, controls::PromptParagraph1.name, "Frame4", "write a paragraph about what to look for in ",
            PromptBoxX, row_y(3), PromptBoxRight - PromptBoxX, BoxHeight},
    Control{Kind::Label, "Label11", "Frame4", "H-3-title.=", 120, row_y(4) + LabelDrop, 0, 0},
    Control{Kind::TextBox, controls::PromptH3Title.name, "Frame4", "write a title about how we test ", PromptBoxX,
            row_y(4), PromptBoxRight - PromptBoxX, BoxHeight},
    Control{Kind::Label, "Label12", "Frame4", "paragraph-2=", 120, row_y(5) + LabelDrop, 0, 0},
    Control{Kind::TextBox, controls::PromptParagraph2.name, "Frame4", "write a paragraph about how we test ",
            PromptBoxX, row_y(5), PromptBoxRight - PromptBoxX, BoxHeight},
    Control{Kind::Label, "Label14", "Frame4", "misc-summary=", 120, row_y(6) + LabelDrop, 0, 0},
    Control{Kind::TextBox, controls::PromptMiscSummary.name, "Frame4", "write 4 questions and answers about ",
            PromptBoxX, row_y(6), PromptBoxRight - PromptBoxX, BoxHeight},
    Control{Kind::Label, "Label15", "Frame4", "Product no:", 120, row_y(7) + LabelDrop, 0, 0},
    Control{Kind::TextBox, controls::CurrentProduct.name, "Frame4", "0", PromptBoxX, row_y(7), 372, BoxHeight},
    Control{Kind::Label, "Label16", "Frame4", "of", 2112, row_y(7) + LabelDrop, 0, 0},
    Control{Kind::TextBox, controls::ProductCount.name, "Frame4", "5", 2340, row_y(7), 372, BoxHeight},
    Control{Kind::TextBox, controls::PriceLinkText.name, "Frame4", "Check price here", 2820, row_y(7),
            PromptBoxRight - 2820, BoxHeight},
    Control{Kind::Label, "Label17", "Frame4", "product-*-summary", 120, row_y(8) + LabelDrop, 0, 0},
    Control{Kind::TextBox, controls::PromptProductSummary.name, "Frame4", "write me a 2 paragraph review about ",
            PromptBoxX, row_y(8), PromptBoxRight - PromptBoxX, BoxHeight},
    Control{Kind::Label, "Label18", "Frame4", "product-*-make", 120, row_y(9) + LabelDrop, 0, 0},
    Control{Kind::TextBox, controls::PromptProductMake.name, "Frame4", "write a shortened title for ", PromptBoxX,
            row_y(9), PromptBoxRight - PromptBoxX, BoxHeight},
    Control{Kind::Label, "Label19", "Frame4", "Best-summary-*", 120, row_y(10) + LabelDrop, 0, 0},
    Control{Kind::TextBox, controls::PromptBestSummary.name, "Frame4",
            "write a 4 to 5 worded sentence on features about ", PromptBoxX, row_y(10), PromptBoxRight - PromptBoxX,
            BoxHeight},

    // Work controls right of the visible area: the picture measuring canvas, a spare picture box, the
    // holder of the page text under assembly, and a button without action.
    Control{Kind::PictureBox, "Picture1", "", "", 15720, 0, 1200, 1200},
    Control{Kind::PictureBox, "Picture2", "", "", 15720, 1500, 1200, 1200},
    Control{Kind::MultiLineTextBox, controls::PageText.name, "", "", 15720, 3000, 4800, 2400},
    Control{Kind::CommandButton, controls::Resize.name, "", "Resize", 15720, 5700, 972, 312},
};

// Counters that only the running operations write.
inline constexpr std::array GreyCounters{controls::CurrentPage, controls::CurrentProductLink,
                                         controls::ProductLinkCount, controls::CurrentProduct,
                                         controls::ChatWaitSeconds};

} // namespace qf::window_table
