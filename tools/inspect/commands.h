#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

namespace qf::inspect {

using Arguments = std::vector<std::string_view>;

// Exit codes shared by every sub-command.
constexpr int Ok = 0;
// claims: the page's texts hold claims that its products' facts do not bear out.
constexpr int Flagged = 1;
constexpr int BadArguments = 2;
constexpr int Rejected = 3;
// product: the store asks the user to act instead of showing the product (a robot check, signed out).
constexpr int StoreAsks = 4;

// Prints the usage to standard error and answers BadArguments.
int usage_error();
// The folder of the running program, where addresses.txt and the data files lie.
std::filesystem::path program_folder();

// Each sub-command gets the arguments after its name and answers the exit code.
int inspect_links(const Arguments& args);
int inspect_product(const Arguments& args);
int inspect_api_reply(const Arguments& args);
int inspect_web_reply(const Arguments& args);
int inspect_page(const Arguments& args);
int inspect_publish(const Arguments& args);
int inspect_claims(const Arguments& args);

} // namespace qf::inspect
