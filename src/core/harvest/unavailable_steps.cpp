/*
 * Each step passes its own label to not_available, which writes one log line, and then returns a
 * fixed answer or nothing. No argument is read and no state changes between calls, so the steps
 * can run in any order and any number of times with the same result. The log is held by reference
 * and has to outlive this object.
 */
#include "harvest/unavailable_steps.h"

#include "shell/activity_log.h"

#include <string>

namespace qf {

// The label is joined to a std::string, so it must be a non-null, terminated string; the callers
// here pass literals.
void UnavailableSteps::not_available(const char* step)
{
    m_log.lp1(std::string("Not available yet: ") + step);
}

bool UnavailableSteps::check_store_login()
{
    not_available("store login check");
    return true;
}

void UnavailableSteps::harvest_links(bool)
{
    not_available("link harvest");
}

bool UnavailableSteps::advance_link_page()
{
    not_available("next link page");
    return true;
}

void UnavailableSteps::save_link_table()
{
    not_available("saving the link table");
}

// An empty optional, not an empty string, so that having no link cannot be confused with a link
// whose text is empty.
std::optional<std::string> UnavailableSteps::take_next_link()
{
    not_available("taking the next link");
    return std::nullopt;
}

bool UnavailableSteps::read_product(int, const std::string&, const std::filesystem::path&)
{
    not_available("product page reader");
    return false;
}

PageTextsOutcome UnavailableSteps::generate_page_texts(const std::filesystem::path&, const std::string&)
{
    not_available("page texts");
    return PageTextsOutcome::Complete;
}

void UnavailableSteps::fill_page_template(const std::filesystem::path&)
{
    not_available("template filling");
}

void UnavailableSteps::place_pictures(const std::filesystem::path&, const std::filesystem::path&)
{
    not_available("picture placement");
}

void UnavailableSteps::finish_page(int, const std::filesystem::path&, const std::filesystem::path&)
{
    not_available("import files");
}

void UnavailableSteps::save_settings()
{
    not_available("settings save");
}

} // namespace qf
