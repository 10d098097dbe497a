#pragma once

#include "core/run/run_steps.h"

#include <string>

namespace qf {

// What a run's pages came to beyond being built, for the run's closing message: each count the run keeps
// is added page by page, and closing_lines says it, one block a count, in the order the pages went through
// the steps. A count of another step of the page goes beside these, with its lines in closing_lines.
struct RunTally
{
    // Pages whose texts hold claims that their products' facts do not bear out.
    int with_claims = 0;
    // Publishing after each page, when it was tried.
    int published = 0;
    int publish_failed = 0;
    std::string first_publish_failure; // why the first page that failed was not published

    // Counts what a page's last steps reported.
    void add_page(const FinishedPage& finished);
};

// The lines the closing message adds for `tally`: "Pages with claims to check: N" when pages have them; a
// blank line, then "Published to WordPress: N of M pages"
// and, when pages failed, "Publishing failed for N pages, the first: <why>". "" when publishing was not
// tried, so that a run without it closes as it always has.
std::string closing_lines(const RunTally& tally);

} // namespace qf
