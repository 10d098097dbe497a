// One completion API response body through the reply cutting and trimming. Two shapes of input, chosen
// by the first byte: any body at all, and a completion text put into the service's own pretty-printed
// answer (escaped as JSON, as the service escapes it). The trimming always ends, its reply is a piece of
// the cut text, and a reply from a well-formed answer never holds a real line break.

#include "core/chat/chat.h"
#include "core/chat/completion_client.h"
#include "core/text/strings.h"
#include "support/fuzz_support.h"

namespace {

// The answer as the service writes it, with the completion's JSON string in the middle.
std::string pretty_answer(std::string_view escaped_completion)
{
    return "{\n  \"id\": \"cmpl-1\",\n  \"object\": \"text_completion\",\n  \"created\": 1700000000,\n"
           "  \"model\": \"gpt-3.5-turbo-instruct\",\n  \"choices\": [\n    {\n      \"text\": \"" +
           std::string(escaped_completion) +
           "\",\n      \"index\": 0,\n      \"logprobs\": null,\n      \"finish_reason\": \"stop\"\n    }\n  ],\n"
           "  \"usage\": {\n    \"prompt_tokens\": 5,\n    \"completion_tokens\": 7,\n    \"total_tokens\": 12\n  "
           "}\n}\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    using qf::fuzz::require;
    using Outcome = qf::ResponseVerdict::Outcome;
    if (size == 0) {
        return 0;
    }
    const bool framed = (data[0] & 1) != 0;
    const std::string_view input = qf::fuzz::as_text(data + 1, size - 1);
    const std::string body = framed ? pretty_answer(qf::json_escape(input)) : std::string(input);

    int pauses = 0;
    const qf::CompletionCut cut = qf::cut_completion(body);
    if (cut.kind == qf::CompletionCut::Kind::Cut) {
        require(qf::contains(body, "\"text\":" + cut.working + "\"index\":"), "the cut lies between the two members");
        require(!qf::contains(cut.working, "\"index\":"), "the cut ends at the first index member");
        // The trimming works on the cut with the member separator turned into an escaped line break, and
        // only ever drops a head or a tail of it.
        const std::string prepared = qf::replace_all(cut.working, ",\n      ", "\\n");
        const std::string reply = qf::trim_completion(cut.working, [&pauses] { ++pauses; });
        require(qf::contains(prepared, reply), "the reply is one piece of the cut text");
        require(pauses <= static_cast<int>(3 * prepared.size() + 3),
                "the passes end: nearly every one shortens the text");
        if (framed) {
            require(reply.find_first_of("\r\n") == std::string::npos, "a reply never holds a real line break");
        }
    }

    const qf::ResponseVerdict verdict = qf::judge_response(body);
    require(verdict.key_rejected == qf::contains(body, qf::KeyRejectedText),
            "a rejected key is seen wherever it stands");
    switch (verdict.outcome) {
    case Outcome::Reply:
        require(!verdict.reply.empty(), "a reply is never empty");
        require(cut.kind == qf::CompletionCut::Kind::Cut && cut.working.size() >= qf::ShortCutLength,
                "a reply comes from a cut of ten characters or more");
        require(!qf::contains(body, qf::QuotaExceededText), "a quota error never gives a reply");
        if (framed) {
            require(verdict.reply.find_first_of("\r\n") == std::string::npos, "a reply never holds a real line break");
        }
        break;
    case Outcome::Stop:
        require(verdict.reply == qf::ChatStop && qf::contains(body, qf::QuotaExceededText),
                "the stop sentinel answers a quota error");
        break;
    case Outcome::EmptyResponse:
        require(body.empty(), "only an empty body counts as no response");
        break;
    case Outcome::Empty:
        require(cut.kind != qf::CompletionCut::Kind::Cut, "a body with both members is not without completion");
        require(!framed, "the service's answer always has a completion");
        break;
    case Outcome::ShortText:
        require(cut.working.size() < qf::ShortCutLength, "only a cut under ten characters is too short");
        break;
    case Outcome::NothingLeft:
        require(verdict.reply.empty(), "nothing left means an empty reply");
        break;
    }
    return 0;
}
