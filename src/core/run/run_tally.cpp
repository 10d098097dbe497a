/*
 * Adds up what each finished page reported and turns the totals into the end text of a run, where
 * a block whose count is zero is left out.
 */
#include "core/run/run_tally.h"

namespace qf {

namespace {

std::string pages(int count)
{
    return std::to_string(count) + (count == 1 ? " page" : " pages");
}

} // namespace

void RunTally::add_page(const FinishedPage& finished)
{
    with_claims += finished.claims_to_check > 0 ? 1 : 0;
    if (!finished.publish_failure) {
        return;
    }
    // An empty reason means published; nullopt, handled above, means publishing was not tried and
    // counts nowhere.
    if (finished.publish_failure->empty()) {
        ++published;
        return;
    }
    // Only the first failure brings the count to 1, so later reasons never replace the stored one.
    if (++publish_failed == 1) {
        first_publish_failure = *finished.publish_failure;
    }
}

std::string closing_lines(const RunTally& tally)
{
    std::string lines;
    if (tally.with_claims > 0) {
        lines += "\n\nPages with claims to check: " + std::to_string(tally.with_claims);
    }
    const int tried = tally.published + tally.publish_failed;
    if (tried > 0) {
        lines += "\n\nPublished to WordPress: " + std::to_string(tally.published) + " of " + pages(tried);
        if (tally.publish_failed > 0) {
            lines += "\nPublishing failed for " + pages(tally.publish_failed) +
                     ", the first: " + tally.first_publish_failure;
        }
    }
    return lines;
}

} // namespace qf
