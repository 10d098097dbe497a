// One completion API response body through the reading of its completion and the reply made of it. Two
// shapes of input, chosen by the first byte: any body at all, and a completion text put into the service's
// own pretty-printed answer (escaped as JSON, as the service escapes it). The reply of the service's answer
// is the model's text as it wrote it, a piece of it without the blanks around it, never a real line break.

#include "core/chat/chat.h"
#include "core/chat/completion_client.h"
#include "core/text/encoding.h"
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

    const bool valid_text = framed && qf::is_utf8(input);
    int pauses = 0;
    const qf::JudgingSteps steps{{}, [&pauses] { ++pauses; }};
    const qf::ResponseVerdict verdict = qf::judge_response(body, steps);
    require(pauses <= 1, "one pause at most");
    require(verdict.key_rejected == qf::contains(body, qf::KeyRejectedText),
            "a rejected key is seen wherever it stands");
    const qf::CompletionText& completion = verdict.completion;
    if (valid_text && !qf::contains(body, qf::QuotaExceededText)) {
        require(completion.found && completion.text == input, "the service's answer gives the model's text back");
    }
    switch (verdict.outcome) {
    case Outcome::Reply:
        require(!verdict.reply.empty(), "a reply is never empty");
        require(completion.found && qf::character_count(verdict.reply) >= qf::ShortTextLength,
                "a reply comes from a completion of ten characters or more");
        require(!qf::contains(body, qf::QuotaExceededText), "a quota error never gives a reply");
        require(verdict.reply.find_first_of("\r\n") == std::string::npos, "a reply never holds a real line break");
        require(verdict.reply == qf::trim_completion(completion.text), "the reply is the trimmed completion");
        require(qf::contains(qf::escaped_line_breaks(completion.text), verdict.reply),
                "the reply is one piece of the model's text");
        require(std::string_view(" \t").find(verdict.reply.front()) == std::string_view::npos &&
                    std::string_view(" \t").find(verdict.reply.back()) == std::string_view::npos,
                "no blank around the reply");
        break;
    case Outcome::Stop:
        require(verdict.reply == qf::ChatStop && qf::contains(body, qf::QuotaExceededText),
                "the stop sentinel answers a quota error");
        break;
    case Outcome::EmptyResponse:
        require(body.empty(), "only an empty body counts as no response");
        break;
    case Outcome::Empty:
        require(!completion.found, "a body with a completion is not without one");
        require(!valid_text, "the service's answer always has a completion");
        break;
    case Outcome::ShortText:
        require(completion.found && !qf::trim_completion(completion.text).empty(), "a short completion is not empty");
        break;
    case Outcome::NothingLeft:
        require(verdict.reply.empty() && completion.found && qf::trim_completion(completion.text).empty(),
                "nothing left means an empty reply");
        break;
    }
    return 0;
}
