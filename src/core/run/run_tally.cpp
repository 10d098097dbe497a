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
    if (!finished.publish_failure) {
        return;
    }
    if (finished.publish_failure->empty()) {
        ++published;
        return;
    }
    if (++publish_failed == 1) {
        first_publish_failure = *finished.publish_failure;
    }
}

std::string closing_lines(const RunTally& tally)
{
    std::string lines;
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
