#pragma once

#include "core/ports/browser.h"
#include "core/ports/form.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWebEnginePage>

#include <deque>
#include <functional>
#include <string>
#include <vector>

class QEventLoop;
class QTimer;
class QWebChannel;
class QWebEngineProfile;
class QWebEngineView;
class QWidget;

namespace qf {

struct WebBrowserOptions
{
    // The picture box picWV: the view is created as its child and fills it. Null gives a view of its own
    // (a top-level widget that the caller shows).
    QWidget* host = nullptr;
    // Persistent storage (cookies, local storage, cache) lies below this folder, so that sign-ins survive a
    // restart. Empty gives an off-the-record profile that forgets everything with the browser.
    QString profile_folder;
    // navigate returns after the load has finished or this long.
    int navigate_timeout_ms = 30000;
    // eval_script gives "" after this long, and at once while the page still owes the answer to an earlier
    // script that timed out.
    int script_timeout_ms = 10000;
    // Polled during every wait; true (the user pressed Quit) ends the wait at once.
    std::function<bool()> abort_wait;
};

// The script that eval_script runs for `expression`: the expression's value, with a number turned into text
// by the page itself (String(value)), so that numbers read as the page's own script would print them.
std::string page_printed(const std::string& expression);

// Text of a script result: strings as they are, booleans as "true" and "false", arrays and objects as JSON;
// null, undefined and a failed script ("no value") give "". UTF-8.
std::string script_value_text(const QVariant& value);

// The embedded browser of the main window on Qt WebEngine. It lives from start-up to the end of the
// process, on the window's thread. Every wait it makes (navigate, eval_script) is a local event loop that
// ends at its time-out, at abort_wait, or at once when the page's renderer process dies.
class WebBrowser : public QObject, public Browser
{
    Q_OBJECT

public:
    // `flags.page_loaded` is set whenever a page finishes loading; `log` receives activity-log lines (UTF-8) about a
    // dead page process and a page or a script that timed out; `show_message` shows a modal message box with an
    // OK button. All three must outlive the browser.
    WebBrowser(const WebBrowserOptions& options, FormFlags& flags, std::function<void(const std::string&)> log,
               std::function<void(const std::string&)> show_message);
    ~WebBrowser() override;

    WebBrowser(const WebBrowser&) = delete;
    WebBrowser& operator=(const WebBrowser&) = delete;

    // The view inside the host; owned by the browser.
    QWebEngineView* view() const;

    void set_zoom(double factor) override;
    void navigate(const std::string& url) override;
    std::string eval_script(const std::string& expression) override;
    void run_script(const std::string& script) override;
    void focus_browser() override;
    void focus_main_window() override;
    void send_key(char character) override;

private:
    // How a wait ended.
    enum class WaitOutcome { done, timed_out, aborted, renderer_gone };
    // Runs a local event loop until `done` is quit, `timeout_ms` has passed, abort_wait says so or the
    // renderer dies.
    WaitOutcome wait(QEventLoop& done, int timeout_ms);
    void on_load_finished(bool ok);
    void on_render_process_terminated(QWebEnginePage::RenderProcessTerminationStatus status, int exit_code);
    // A message the page posted with window.chrome.webview.postMessage(msg).
    void on_page_message(const QString& message);
    void install_message_bridge();

    WebBrowserOptions m_options;
    FormFlags& m_flags;
    std::function<void(const std::string&)> m_log;
    std::function<void(const std::string&)> m_show_message;

    QWebEngineProfile* m_profile = nullptr;
    // The host may destroy the view (and with it the page) before the browser goes.
    QPointer<QWebEngineView> m_view;
    QPointer<QWebEnginePage> m_page;
    QWebChannel* m_channel = nullptr;
    // Messages from the page, in the order posted, waiting to be handled.
    std::deque<QString> m_page_messages;
    QTimer* m_message_timer = nullptr;
    // Reloads after a dead renderer since the last finished load; bounds a page that kills it every time.
    int m_crash_reloads = 0;
    // Scripts that timed out and have not answered since: the page is stuck in a script of its own, and every
    // script sent meanwhile would queue behind it. Cleared when they answer, a load finishes or the renderer dies.
    int m_unanswered_scripts = 0;
    // The waits in progress, innermost last; a dead renderer ends all of them.
    std::vector<QPointer<QEventLoop>> m_waits;
};

} // namespace qf
