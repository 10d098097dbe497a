#include "core/net/failure_reason.h"

#include <nlohmann/json.hpp>

namespace qf {

namespace {

constexpr std::size_t LongestMessage = 200;

// One line of text at most LongestMessage characters long (never splitting a UTF-8 character).
std::string one_line(std::string_view text)
{
    std::string line;
    bool blank = false;
    for (const char c : text) {
        const bool space = c == '\n' || c == '\r' || c == '\t' || c == ' ';
        if (space) {
            blank = !line.empty();
            continue;
        }
        if (blank) {
            line += ' ';
            blank = false;
        }
        line += c;
    }
    if (line.size() > LongestMessage) {
        std::size_t end = LongestMessage;
        while (end > 0 && (static_cast<unsigned char>(line[end]) & 0xC0) == 0x80) {
            --end;
        }
        line = line.substr(0, end) + "...";
    }
    return line;
}

} // namespace

std::string transfer_failure_words(TransferFailure failure)
{
    switch (failure) {
    case TransferFailure::None:
        return {};
    case TransferFailure::CouldNotConnect:
        return "could not connect";
    case TransferFailure::TimedOut:
        return "timed out";
    case TransferFailure::HostNotFound:
        return "host not found";
    case TransferFailure::Certificate:
        return "the HTTPS certificate was not accepted";
    case TransferFailure::PlainHttp:
        return "the site answered over plain http";
    case TransferFailure::TooLarge:
        return "the answer was larger than allowed";
    }
    return {};
}

std::string service_message(std::string_view body)
{
    using json = nlohmann::json;
    const json answer = json::parse(body, nullptr, false);
    if (answer.is_object()) {
        const auto text_of = [](const json& object, const char* name) -> std::string {
            const auto found = object.find(name);
            return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
        };
        if (const auto error = answer.find("error"); error != answer.end() && error->is_object()) {
            if (std::string message = text_of(*error, "message"); !message.empty()) {
                return one_line(message);
            }
        }
        for (const char* name : {"error", "message", "detail"}) {
            if (std::string message = text_of(answer, name); !message.empty()) {
                return one_line(message);
            }
        }
    }
    return one_line(body);
}

std::string exchange_failure(const HttpResponse& response, std::string_view body)
{
    if (response.received) {
        std::string text = "HTTP " + std::to_string(response.status);
        if (const std::string message = service_message(body); !message.empty()) {
            text += ": " + message;
        } else {
            text += ", with an empty answer";
        }
        return text;
    }
    const std::string words = transfer_failure_words(response.failure);
    if (words.empty()) {
        return response.error.empty() ? std::string("no answer") : response.error;
    }
    return response.error.empty() ? words : words + " (" + response.error + ")";
}

} // namespace qf
