#pragma once

#include <filesystem>
#include <string>

// Every working file of the program, by where it lies: beside the program (the AppFolder), in a page's
// folder, in a run's final output folder. The one place that names them.
namespace qf::files {

// Beside the program.
inline constexpr const char* Prefs = "prefs.txt";
inline constexpr const char* DefaultPrefs = "prefs - default.txt";
inline constexpr const char* CurrentPage = "current-page.txt";
inline constexpr const char* Addresses = "addresses.txt";
// The settings beyond prefs.txt: the chat API's endpoint and model, publishing to WordPress.
inline constexpr const char* ExtraSettings = "settings.txt";
inline constexpr const char* PageTemplate = "template-1.xml";
// What the browser pane shows while it has nothing else: what to sign in to, the first steps.
inline constexpr const char* WelcomePage = "welcome.html";
// The user's guide, made from the README at build time and laid beside the program with its pictures.
inline constexpr const char* Guide = "guide.html";
inline constexpr const char* UsedPostIds = "used-post-ids.txt";
inline constexpr const char* ExcludedPhrases = "exclude-text.txt";
inline constexpr const char* LinkList = "amlinks.txt";
inline constexpr const char* LinkListTemp = "amlinks-temp.txt";
// The links the page being built has taken off the link list, until its import files are written.
inline constexpr const char* UnfinishedPage = "unfinished-page.txt";
// The activity log of everything outside a run, the program's last few starts.
inline constexpr const char* ProgramLog = "quillforge.log";
// The folder that holds a folder per run.
inline constexpr const char* ProductsFolder = "products";
// The places for products on a page: its files key them 0 to 4 (palinky0=), the template 1 to 5.
inline constexpr int ProductSlots = 5;

// Snapshots and traces beside the program, replaced at every save.
inline constexpr const char* ChatLoginSnapshot = "loggedinfree.html";
inline constexpr const char* BestSellerSnapshot = "amazon.html";
inline constexpr const char* ProductLinkSnapshot = "amazon-link.html";
inline constexpr const char* ProductSnapshot = "amazon-a.html";
inline constexpr const char* ProductCheckSnapshot = "ancheck.html";
inline constexpr const char* ApiResponse = "chatgpt-api-response.txt";
inline constexpr const char* ApiResponsesCount = "chatgpt-api-all-responses-count.txt";
inline constexpr const char* ApiReplies = "cresp.txt";
inline constexpr const char* ChatBeforeSending = "before_qq.html";
inline constexpr const char* ChatReplyPage = "a_qq.html";
// The web chat application's markers and scripts, shipped beside the program.
inline constexpr const char* WebChatMarkers = "chat-markers.txt";

// In a page's folder.
inline constexpr const char* Details = "details.txt";
inline constexpr const char* DetailsTemp = "details-temp.txt";
inline constexpr const char* Output = "a-output.txt";
inline constexpr const char* PageImport = "awebpage_to_load.xml";
// The address of each product's picture as the store's product page showed it, one "N=address" line each.
inline constexpr const char* PictureAddresses = "picture-addresses.txt";
// What each product page says of its product (title, brand, bullets, detail rows, description), one
// "key{slot}=value" line each; written only with "Product facts in prompts" on.
inline constexpr const char* ProductFacts = "product-facts.txt";
// What publishing to WordPress keeps of the page: its state ("state=published" or "state=unpublished"), its
// post and its uploaded pictures.
inline constexpr const char* PublishRecord = "wordpress-post.txt";

// In a run's folder and its final output folder.
// Every line of the run's activity log with its time of day.
inline constexpr const char* RunLog = "run-log.txt";
inline constexpr const char* FinalOutputFolder = "final-output-folder";
inline constexpr const char* MasterImport = "amasterwebpage_to_load.xml";

// The subject's link archive beside the program: "amlinks" + the subject made safe as a name + ".txt". An
// empty name would name the link list itself: it is "_" then.
inline std::string link_archive(const std::string& safe_subject)
{
    return "amlinks" + (safe_subject.empty() ? std::string("_") : safe_subject) + ".txt";
}

// The downloaded picture of the product with index `n` (from 0) in a page's folder.
inline std::string picture(int n)
{
    return "image-" + std::to_string(n) + ".jpg";
}

// The a-output.txt key of the pros and cons reply of the product with index `n` (from 0), asked for with
// "Pros and cons" on.
inline std::string pros_and_cons_key(int n)
{
    return "pproscons" + std::to_string(n) + "=";
}

// The largest picture the product page of the product with index `n` (from 0) offers, kept beside
// picture(n) when that is a smaller one, for the post's featured image. Its name is no ".jpg": it is no
// picture of the page.
inline constexpr int LargestPictureSlots = 3;
inline std::string largest_picture(int n)
{
    return "largest-" + std::to_string(n) + ".jpeg";
}

// The import file of page `n` (from 1) in the final output folder.
inline std::string numbered_import(int n)
{
    return "awebpage_to_load-" + std::to_string(n) + ".xml";
}

} // namespace qf::files
