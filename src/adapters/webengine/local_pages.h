#pragma once

#include <QString>

#include <filesystem>

class QWebEngineView;

// Pages the browser pane shows from the program's own files, with no network: the welcome page and the
// preview of a built page.
namespace qf {

struct WelcomeAddresses
{
    QString store;
    QString chat;
    QString guide;
};

// The shipped welcome page with its {{store}}, {{chat}} and {{guide}} filled in, each escaped as HTML.
QString welcome_page(const QString& page, const WelcomeAddresses& addresses);

// Shows `html` in the view with `base_folder` as its base (relative pictures come from there) and returns
// once it has loaded, or after `timeout_ms`: a page-loaded event must not arrive later, in the middle of
// whatever the run does next. The page is shown at its natural size whatever the pane's zoom, which stays.
void show_local_page(QWebEngineView& view, const QString& html, const std::filesystem::path& base_folder,
                     int timeout_ms = 5000);

} // namespace qf
