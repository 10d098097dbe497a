// What holds a page back from going live: the claims of its claims.txt until marked checked; a page built
// before its texts were checked is checked when it is published.

#include "core/claims/page_claims.h"
#include "core/files/line_file.h"
#include "core/publish/publish_steps.h"

#include "support/temp_folder.h"

#include <gtest/gtest.h>

namespace qf {
namespace {

TEST(ClaimsHold, ClaimsTxtUntilMarkedAndTheTextsOfAnOlderPage)
{
    test::TempFolder page;
    ASSERT_TRUE(write_lines(page.path() / "a-output.txt",
                            {"H1-title=Best Strainers", "", "pshortreview0=We tested it; $12 well spent.", ""}));
    // Built before the check: no claims.txt, the texts are checked now.
    EXPECT_EQ(claims_holding_page(page.path()), 2);
    // As the run leaves it, then marked checked; a rebuilt page is held again.
    ASSERT_TRUE(write_page_claims(page.path(), *check_page_folder(page.path())));
    EXPECT_EQ(claims_holding_page(page.path()), 2);
    ASSERT_TRUE(mark_claims_checked(page.path()));
    EXPECT_EQ(claims_holding_page(page.path()), 0);
    ASSERT_TRUE(write_lines(page.path() / "a-output.txt", {"pshortreview0=In our lab it cost £9.", ""}));
    ASSERT_TRUE(write_page_claims(page.path(), *check_page_folder(page.path())));
    EXPECT_EQ(claims_holding_page(page.path()), 2);
    // Nothing to check: nothing holds it.
    ASSERT_TRUE(write_lines(page.path() / "a-output.txt", {"pshortreview0=A fine strainer.", ""}));
    ASSERT_TRUE(write_page_claims(page.path(), *check_page_folder(page.path())));
    EXPECT_EQ(claims_holding_page(page.path()), 0);
}

} // namespace
} // namespace qf
