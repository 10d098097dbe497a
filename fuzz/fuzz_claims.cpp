// The claims check on a model's text held against a product's facts, both of any bytes: no crash, and every
// claim's words stand in the text where the claim says they begin. Input: the facts' description, then the
// text, separated by a NUL byte.

#include "core/claims/claims_check.h"
#include "core/claims/page_claims.h"
#include "support/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using qf::fuzz::require;
    const auto parts = qf::fuzz::split_parts(qf::fuzz::as_text(data, size), 2);
    qf::ProductFacts facts;
    facts.description = parts[0];
    const std::string text = parts.size() > 1 ? parts[1] : parts[0];
    const qf::FactsIndex index({&facts});
    qf::PageClaims page;
    for (qf::Claim& claim : qf::find_claims(text, index, 5)) {
        require(claim.at <= text.size() && text.compare(claim.at, claim.words.size(), claim.words) == 0,
                "a claim's words stand where it begins");
        page.claims.push_back({"pshortreview0", std::move(claim)});
    }
    const std::string marked = qf::mark_claims_in_html(text, page);
    require(marked.size() >= text.size(), "marking only adds");
    return 0;
}
