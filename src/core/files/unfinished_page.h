#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qf {

// The record of the page being built, beside the link list (unfinished-page.txt): the links the page has
// taken off the list, and, once its import files are being written, where they go and the post id they
// carry. A link leaves the program's keeping only when its page is written: a run cut off at any moment
// (a crash, a power cut, the desktop's force quit) leaves the record, and the next run puts the links back
// first in the list. The record is rewritten whole at every change, so a cut leaves it as it was before or
// after the change.
//
// Lines: "post-id-before=" and the run's post id when the page began (the id of the page before it);
// "subject=" and "start-address=", the run's subject and best-seller address, whose list the links came from;
// "link=" and a link, in the order they were taken; and, from the start of the import files' writing,
// "page=", "post-id=", "page-file=", "numbered-file=", "master-file=" and "master-size=" (the master file's
// length before the page was added, -1 when it did not exist).

// Where the import files of a page go, and what the master file was before the page was added to it.
struct PageWriting
{
    int page = 0;
    long long post_id = 0;
    std::filesystem::path page_file;
    std::filesystem::path numbered_file;
    std::filesystem::path master_file;
    long long master_size = -1;
};

struct UnfinishedPageRecord
{
    std::optional<long long> post_id_before;
    std::optional<std::string> subject;
    std::string start_address;
    std::vector<std::string> links;
    std::optional<PageWriting> writing;

    bool empty() const { return !post_id_before && links.empty() && !writing; }
};

class UnfinishedPage
{
public:
    explicit UnfinishedPage(std::filesystem::path app_folder);

    std::filesystem::path file() const;

    // The record as it stands; empty when there is none (or it cannot be read).
    UnfinishedPageRecord read() const;
    // A page begins: the record holds the run's post id at this moment (the links of an earlier page, which
    // there should be none of, stay).
    bool begin_page(long long post_id_before) const;
    // The same, naming the run's subject and best-seller address, whose list the page's links come from.
    bool begin_page(long long post_id_before, const std::string& subject, const std::string& start_address) const;
    // Adds a link taken off the list for the page. False when the record could not be written.
    bool add_link(const std::string& link) const;
    // Drops the first record of `link` (a link the store rejected, or one put back in the list).
    bool drop_link(const std::string& link) const;
    // Notes that the page's import files are about to be written.
    bool mark_writing(const PageWriting& writing) const;
    // The page is written, or its links are back in the list: the record goes.
    bool clear() const;

private:
    bool write(const UnfinishedPageRecord& record) const;

    std::filesystem::path m_app_folder;
};

// What the start of a run makes of the record that a cut-off run left.
struct SettledPage
{
    // The links of a page that did not finish, in the order they were taken, each once: they go back first
    // in the list.
    std::vector<std::string> links;
    // A page whose import files were all written before the cut (its master file had changed): its number
    // and post id, now in current-page.txt when that held an earlier id. Its links stay used.
    std::optional<PageWriting> finished;
    // For a page that did not finish: the run's post id when it began, so that the next run hands out the
    // page's id again.
    std::optional<long long> post_id_before;
    // The subject (and best-seller address) of the run the page was built in, when the record names it.
    std::optional<std::string> subject;
    std::string start_address;
};

// Looks at the record in `app_folder` and settles the page it describes: a page whose master file holds it
// counts as finished (current-page.txt is brought up to it, so that its id is not handed out again); for a
// page cut off before that, the import files it had written already (its own and the numbered copy, which
// carry its post id) are removed, so that the id it gives back is nowhere else, and its links are returned
// to be put back. The record itself stays: the caller clears it once the links are back in the list.
SettledPage settle_unfinished_page(const std::filesystem::path& app_folder);

} // namespace qf
