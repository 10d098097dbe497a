// The completion client's own work on one large response: the body read as JSON and the reply made of its
// completion, without the pause the window gets before the trimming.

#include "core/chat/completion_client.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A pretty-printed response of about 100 KB whose completion holds escaped line breaks and quotes, as prose
// or as a list whose every paragraph opens with a dash.
std::string large_response(bool list)
{
    std::string completion = "\\n\\n";
    int paragraph = 0;
    while (completion.size() < 100 * 1024) {
        completion += std::string(list ? "- " : "") + "Point " + std::to_string(++paragraph) +
                      ": the \\\"Aria\\\" speaker keeps its sound clear at any volume, and the battery lasts a "
                      "whole day of listening.\\n\\n";
    }
    completion += "That is all.\\n";
    return "{\n  \"id\": \"cmpl-bench\",\n  \"object\": \"text_completion\",\n  \"created\": 1701100000,\n"
           "  \"model\": \"gpt-3.5-turbo-instruct\",\n  \"choices\": [\n    {\n      \"text\": \"" +
           completion +
           "\",\n      \"index\": 0,\n      \"logprobs\": null,\n      \"finish_reason\": \"length\"\n    }\n  ],\n"
           "  \"usage\": {\n    \"prompt_tokens\": 20,\n    \"completion_tokens\": 1000,\n"
           "    \"total_tokens\": 1020\n  }\n}\n";
}

void cut_and_trim(benchmark::State& state)
{
    const std::string response = large_response(state.range(0) != 0);
    std::size_t reply_length = 0;
    for (auto _ : state) {
        const qf::CompletionText completion = qf::completion_text(response);
        std::string reply = qf::trim_completion(completion.text);
        reply_length = reply.size();
        benchmark::DoNotOptimize(reply);
    }
    state.counters["response_bytes"] = static_cast<double>(response.size());
    state.counters["reply_bytes"] = static_cast<double>(reply_length);
}
BENCHMARK(cut_and_trim)->ArgName("list")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
