#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qf {

// The steps a build run calls, each owned by its own part of the system. The run drives them in
// a fixed order; each reads the window's fields itself at the moment it needs them.

// What the store asks of the user instead of showing the page the run opened: to answer its robot check, or
// to sign in again (its sign-in page, or a product page of a session that has ended).
enum class StoreAsk {
    RobotCheck,
    SignIn,
};

// The best-seller page and the link list.
class LinkHarvest
{
public:
    virtual ~LinkHarvest() = default;
    // Empties the run's link table; called once at the start of every run.
    virtual void begin_run() = 0;
    // Loads the start page and looks for the signed-out marker. False when the user is not signed
    // in to the store; the user has then been told.
    virtual bool check_store_login() = 0;
    // Harvests one best-seller page into the link table, the link list and the subject's archive.
    // Stop Build pressed while a normal harvest waits for Continue ends the wait and skips the page.
    // The link list of an earlier run is replaced only once a link has been found.
    virtual void harvest_links(bool links_only) = 0;
    // The links this run has harvested so far (the link table's size).
    virtual std::size_t links_harvested() const = 0;
    // Links-only mode, after each page: moves to the next page number; true when the number of
    // pages to collect has been passed.
    virtual bool advance_link_page() = 0;
    // Links-only ending: replaces the link list with the run's link table and tells the user; with an
    // empty table the link list stays as it was and the user is told that nothing was found.
    virtual void save_link_table() = 0;
    // Takes the first line off the link list; nullopt when the list is missing, unreadable or
    // empty. The line may be empty.
    virtual std::optional<std::string> take_next_link() = 0;
    // The store answered `link` with what `ask` says: the link goes back first in the link list, and the
    // user is asked to answer the store in the browser pane and press Continue. True once Continue is
    // pressed (the run opens the link again), false on Stop Build (the link stays first in the list).
    virtual bool hold_link_for_user(StoreAsk ask, const std::string& link) = 0;
    // The robot checks the store asked for during this run, best-seller pages included.
    virtual int robot_checks() const = 0;
    // The links of a page that an earlier run did not finish go back first in the link list, in their
    // order, each one the list does not hold already; called after begin_run. They stay first through this
    // run's harvest and count as known to it. The number put back; nullopt when the list could not be
    // written (the links are then still on record).
    virtual std::optional<std::size_t> put_back_first(const std::vector<std::string>& links) = 0;
    // The store rejected `link` (no such page, an excluded product): it is used up for good and leaves the
    // record of the unfinished page.
    virtual void link_rejected(const std::string& link) = 0;
    // The product page of `link` failed for a reason that may pass (it did not load in time, showed no short
    // link or no title): the link goes back into the list after the next `after` links, which the page takes
    // first, and leaves the record. False when the list could not be written (the failure is noted and the
    // link stays on record).
    virtual bool put_back_later(const std::string& link, std::size_t after) = 0;
};

// The product page reader, with the picture download.
class ProductReader
{
public:
    virtual ~ProductReader() = default;
    // Reads the product behind `link` into slot `slot` of the page's details file and downloads its
    // picture. False when the product is rejected; the run then takes the next link.
    virtual bool read_product(int slot, const std::string& link, const std::filesystem::path& page_folder) = 0;
    // After read_product answered false: what the store asked of the user instead of showing the product,
    // when it did; nullopt when the product itself was rejected.
    virtual std::optional<StoreAsk> store_asks() const { return std::nullopt; }
    // After read_product answered false and the store asked nothing: whether the failure may pass (the page
    // did not load in time, showed no short link, named no product) rather than being the store's no (no
    // such page, an excluded product).
    virtual bool failure_may_pass() const { return false; }
    // The user's wait between product pages, before the next link is taken off the list, so that Quit or
    // Stop Build during it leaves the link in the list. False when Stop Build ended it.
    virtual bool wait_before_product() = 0;
};

enum class PageTextsOutcome {
    Complete,
    Stopped,    // Stop Build was seen after a stored reply
    ChatGaveUp, // the chat back-end answered with its stop signal
};

// The chat texts of one page.
class PageTexts
{
public:
    virtual ~PageTexts() = default;
    virtual PageTextsOutcome generate_page_texts(const std::filesystem::path& page_folder,
                                                 const std::string& subject) = 0;
};

// What the import-file step found of a finished page's files.
struct FinishedPage
{
    // The import files just written that a strict XML reader refuses, by file name: the page's numbered
    // copy, the master file.
    std::vector<std::string> not_well_formed;
    // Publishing right after the page, when it was tried: "" when the page was published, else why it was not.
    std::optional<std::string> publish_failure = std::nullopt;
    // The claims of the page's texts that its products' facts do not bear out (claims.txt), for the user to
    // check before the page goes live.
    int claims_to_check = 0;
};

// Template filling, pictures, post id and import files of one page.
class PageAssembly
{
public:
    virtual ~PageAssembly() = default;
    // Why no page can be made from the template, in words for the user; nullopt when pages can be made.
    // Asked before a run that builds pages takes its first link.
    virtual std::optional<std::string> template_problem() const { return std::nullopt; }
    virtual void fill_page_template(const std::filesystem::path& page_folder) = 0;
    virtual void place_pictures(const std::filesystem::path& page_folder,
                                const std::filesystem::path& final_output_folder) = 0;
    // Advances the post id, writes the page's import files and shows the id in "Post ID start:".
    virtual FinishedPage finish_page(int page_number, const std::filesystem::path& page_folder,
                                     const std::filesystem::path& final_output_folder) = 0;
};

// The settings save: prefs.txt and current-page.txt from the window; touches no button.
class SettingsSave
{
public:
    virtual ~SettingsSave() = default;
    virtual void save_settings() = 0;
};

} // namespace qf
