#pragma once

#include "core/ports/http.h"

#include <string>
#include <string_view>

namespace qf {

// The transfer's failure in a few words: "could not connect", "timed out", "host not found", "the HTTPS
// certificate was not accepted", "the site answered over plain http", "the answer was larger than allowed";
// "" for TransferFailure::None.
std::string transfer_failure_words(TransferFailure failure);

// The service's own error message in an answer's body: the "message" of an "error" object, an "error" or
// "message" text, or a "detail" (the forms OpenAI and the services that answer as it does use); else the
// start of the body as one line of plain text, at most 200 characters. "" for an empty body.
std::string service_message(std::string_view body);

// Why an exchange gave no usable answer, for the log and the user: "HTTP 404: <the service's message>" for
// an answer, or the transfer's failure in words followed by its own text ("could not connect (Failed to
// connect to 127.0.0.1 port 9: Connection refused)"). `body` is the answer's body as the caller may show it
// (secrets masked).
std::string exchange_failure(const HttpResponse& response, std::string_view body);

} // namespace qf
