#include "adapters/webengine/web_browser.h"

#include "core/ports/page_scripts.h"
#include "core/text/strings.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QKeyEvent>
#include <QLayout>
#include <QLocale>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWebChannel>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <utility>

namespace qf {

namespace {

// How often a wait asks abort_wait whether the user has pressed Quit.
constexpr int abort_poll_ms = 20;
// A page whose renderer dies this many times in a row without a finished load in between is left dead,
// so that a page that kills its renderer on every load cannot keep the browser reloading.
constexpr int max_crash_reloads = 3;

// Exit codes of a wait's event loop.
enum WaitEnd : int { ended_done = 0, ended_timeout = 1, ended_abort = 2, ended_renderer_gone = 3 };

// The object a page's window.chrome.webview.postMessage reaches through the web channel.
class PageMessageBridge : public QObject
{
    Q_OBJECT

public:
    PageMessageBridge(std::function<void(const QString&)> on_message, QObject* parent)
        : QObject(parent), m_on_message(std::move(on_message))
    {
    }

public slots:
    void post_message(const QString& message) { m_on_message(message); }

private:
    std::function<void(const QString&)> m_on_message;
};

// Pages written for the WebView2 host post to it with window.chrome.webview.postMessage(msg). The shim
// gives them that call on top of the web channel. The channel's client script is wrapped in the same
// function, so the page's own globals are left alone; messages posted before the channel is up are queued.
QString message_shim_source()
{
    QFile client(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!client.open(QIODevice::ReadOnly))
        return {};
    const QString client_source = QString::fromUtf8(client.readAll());
    return QStringLiteral("(function () {\n'use strict';\n") + client_source + QStringLiteral(R"js(
if (typeof qt === 'undefined' || !qt.webChannelTransport)
    return;
var queue = [];
var host = null;
window.chrome = window.chrome || {};
window.chrome.webview = window.chrome.webview || {};
window.chrome.webview.postMessage = function (message) {
    var text = typeof message === 'string' ? message : JSON.stringify(message);
    if (host)
        host.post_message(text);
    else
        queue.push(text);
};
new QWebChannel(qt.webChannelTransport, function (channel) {
    host = channel.objects.quillforge_host;
    queue.forEach(function (text) { host.post_message(text); });
    queue = [];
});
})();
)js");
}

// The Qt key code of a typed character: letters by their upper-case form, as a keyboard reports them; the
// other printable Latin-1 characters have their own code as key.
int key_code(QChar character)
{
    switch (character.unicode()) {
    case '\r':
    case '\n':
        return Qt::Key_Return;
    case '\t':
        return Qt::Key_Tab;
    case '\b':
        return Qt::Key_Backspace;
    case 0x1b:
        return Qt::Key_Escape;
    default:
        return character.toUpper().unicode();
    }
}

// A time-out for the log: whole seconds as such, anything else with its fraction ("1.5 s").
std::string seconds_text(int milliseconds)
{
    if (milliseconds % 1000 == 0)
        return std::to_string(milliseconds / 1000) + " s";
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", milliseconds / 1000.0);
    return text;
}

} // namespace

std::string page_printed(const std::string& expression)
{
    // An indirect eval runs the text as a script of its own in the page's global scope, as runJavaScript
    // would: its completion value is the result, and a syntax error fails the script as before.
    return "(function (value) { return typeof value === 'number' ? String(value) : value; })((0, eval)(" +
           script_literal(expression) + "))";
}

std::string script_value_text(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString().toStdString();
    case QMetaType::Bool:
        return value.toBool() ? "true" : "false";
    case QMetaType::Int:
    case QMetaType::LongLong:
        return std::to_string(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return std::to_string(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // eval_script has the page print its numbers (page_printed); a number that comes here all the
        // same is given with the digits that read back the same double.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest).toStdString();
    case QMetaType::QByteArray:
        return value.toByteArray().toStdString();
    case QMetaType::QVariantList:
    case QMetaType::QVariantMap:
    case QMetaType::QStringList:
        return QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact).toStdString();
    default:
        return value.toString().toStdString();
    }
}

WebBrowser::WebBrowser(const WebBrowserOptions& options, FormFlags& flags, std::function<void(const std::string&)> log,
                       std::function<void(const std::string&)> show_message)
    : m_options(options), m_flags(flags), m_log(std::move(log)), m_show_message(std::move(show_message))
{
    if (m_options.profile_folder.isEmpty()) {
        m_profile = new QWebEngineProfile(this); // no name: off the record
    } else {
        // A named profile keeps what the user signed in to; the paths are set before any page exists, and
        // session cookies are kept as well, since the store and the chat application sign in with them.
        const QDir folder(m_options.profile_folder);
        folder.mkpath(QStringLiteral("."));
        m_profile = new QWebEngineProfile(QStringLiteral("quillforge"), this);
        m_profile->setPersistentStoragePath(folder.absoluteFilePath(QStringLiteral("storage")));
        m_profile->setCachePath(folder.absoluteFilePath(QStringLiteral("cache")));
        m_profile->setPersistentCookiesPolicy(QWebEngineProfile::ForcePersistentCookies);
        m_profile->setHttpCacheType(QWebEngineProfile::DiskHttpCache);
    }

    m_view = new QWebEngineView(m_options.host);
    m_page = new QWebEnginePage(m_profile, m_view);
    m_view->setPage(m_page);
    if (m_options.host) {
        QLayout* layout = m_options.host->layout();
        if (!layout) {
            layout = new QVBoxLayout(m_options.host);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        layout->addWidget(m_view);
    }

    connect(m_page, &QWebEnginePage::loadFinished, this, &WebBrowser::on_load_finished);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this, &WebBrowser::on_render_process_terminated);
    install_message_bridge();
}

WebBrowser::~WebBrowser()
{
    // Pages go before their profile; WebEngine expects that order.
    if (m_page)
        m_page->disconnect(this);
    delete m_page;
    delete m_view;
    delete m_profile;
}

QWebEngineView* WebBrowser::view() const
{
    return m_view;
}

void WebBrowser::install_message_bridge()
{
    const QString shim = message_shim_source();
    if (shim.isEmpty()) {
        m_log("The browser cannot take messages from pages (no web channel script)");
        return;
    }
    m_channel = new QWebChannel(this);
    // Messages are handled later, from a timer: a handler may wait for the page (eval_script), and a wait
    // started inside the channel's delivery, or inside a queued call, does not reliably get the page's answer.
    m_message_timer = new QTimer(this);
    m_message_timer->setSingleShot(true);
    m_message_timer->setInterval(0);
    connect(m_message_timer, &QTimer::timeout, this, [this] {
        if (m_page_messages.empty())
            return;
        const QString message = m_page_messages.front();
        m_page_messages.pop_front();
        if (!m_page_messages.empty())
            m_message_timer->start();
        on_page_message(message);
    });
    auto* bridge = new PageMessageBridge(
        [this](const QString& message) {
            m_page_messages.push_back(message);
            m_message_timer->start();
        },
        m_channel);
    m_channel->registerObject(QStringLiteral("quillforge_host"), bridge);
    m_page->setWebChannel(m_channel, QWebEngineScript::MainWorld);

    QWebEngineScript script;
    script.setName(QStringLiteral("quillforge-webview-messages"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(shim);
    m_page->scripts().insert(script);
}

void WebBrowser::on_page_message(const QString& message)
{
    if (message == QLatin1String("btn1_click"))
        m_show_message("txt1.value: " + eval_script(page_scripts::TestFieldValue));
}

WebBrowser::WaitOutcome WebBrowser::wait(QEventLoop& done, int timeout_ms)
{
    if (m_options.abort_wait && m_options.abort_wait())
        return WaitOutcome::aborted;

    QTimer timeout;
    timeout.setSingleShot(true);
    timeout.setTimerType(Qt::PreciseTimer);
    connect(&timeout, &QTimer::timeout, &done, [&done] { done.exit(ended_timeout); });
    QTimer abort_poll;
    if (m_options.abort_wait) {
        connect(&abort_poll, &QTimer::timeout, &done, [this, &done] {
            if (m_options.abort_wait())
                done.exit(ended_abort);
        });
        abort_poll.start(abort_poll_ms);
    }
    timeout.start(timeout_ms);

    QPointer<WebBrowser> self(this);
    m_waits.emplace_back(&done);
    const int end = done.exec();
    // The browser may have been destroyed by an event handled during the wait.
    if (self)
        m_waits.pop_back();
    switch (end) {
    case ended_done:
        return WaitOutcome::done;
    case ended_timeout:
        return WaitOutcome::timed_out;
    case ended_renderer_gone:
        return WaitOutcome::renderer_gone;
    default:
        return WaitOutcome::aborted;
    }
}

void WebBrowser::set_zoom(double factor)
{
    if (m_page)
        m_page->setZoomFactor(factor);
}

void WebBrowser::navigate(const std::string& url)
{
    // Chromium starts no load at all for an address it cannot use, so such a call would sit out the whole
    // time-out: it returns at once instead.
    const QUrl address(QString::fromStdString(url), QUrl::StrictMode);
    const bool web = address.scheme() == QLatin1String("http") || address.scheme() == QLatin1String("https");
    if (!m_page || !address.isValid() || address.isRelative() || (web && address.host().isEmpty()))
        return;

    // A load still running from an earlier call reports its end (aborted) when this one starts; only a finish
    // after this load has started counts.
    QEventLoop loaded;
    auto started = std::make_shared<bool>(false);
    const auto on_start = connect(m_page, &QWebEnginePage::loadStarted, &loaded, [started] { *started = true; });
    const auto on_finish = connect(m_page, &QWebEnginePage::loadFinished, &loaded, [started, &loaded](bool) {
        if (*started)
            loaded.exit(ended_done);
    });
    m_page->load(address);
    const WaitOutcome end = wait(loaded, m_options.navigate_timeout_ms);
    disconnect(on_start);
    disconnect(on_finish);
    // The caller reads whatever the page shows by now; the log says why that may be less than the page.
    if (end == WaitOutcome::timed_out)
        m_log("The page did not finish loading within " + seconds_text(m_options.navigate_timeout_ms) + ": " + url);
}

std::string WebBrowser::eval_script(const std::string& expression)
{
    // A page that is stuck in a script runs nothing else until it comes out of it: a caller that polls it would
    // otherwise sit out the whole time-out on every call.
    if (!m_page || m_unanswered_scripts > 0)
        return {};

    // The callback may come after the wait has given up (time-out, Quit, dead renderer): it then finds the
    // loop gone and leaves the result alone.
    struct Pending
    {
        QPointer<QEventLoop> loop;
        QVariant value;
        bool answered = false;
        bool timed_out = false;
    };
    QEventLoop answered;
    auto pending = std::make_shared<Pending>();
    pending->loop = &answered;
    m_page->runJavaScript(QString::fromStdString(page_printed(expression)), QWebEngineScript::MainWorld,
                          [pending, self = QPointer<WebBrowser>(this)](const QVariant& value) {
                              if (pending->timed_out) {
                                  // The page has come out of whatever kept it busy.
                                  if (self && self->m_unanswered_scripts > 0)
                                      --self->m_unanswered_scripts;
                                  return;
                              }
                              if (!pending->loop)
                                  return;
                              pending->value = value;
                              pending->answered = true;
                              pending->loop->exit(ended_done);
                          });
    const WaitOutcome end = wait(answered, m_options.script_timeout_ms);
    if (end == WaitOutcome::timed_out && !pending->answered) {
        pending->timed_out = true;
        ++m_unanswered_scripts;
        m_log("The page gave no answer to a script within " + seconds_text(m_options.script_timeout_ms));
    }
    if (end != WaitOutcome::done || !pending->answered)
        return {};
    return script_value_text(pending->value);
}

void WebBrowser::run_script(const std::string& script)
{
    // Scripts reach the renderer in the order they are sent and run there one after the other.
    if (m_page)
        m_page->runJavaScript(QString::fromStdString(script), QWebEngineScript::MainWorld);
}

void WebBrowser::focus_browser()
{
    if (!m_view)
        return;
    m_view->setFocus(Qt::OtherFocusReason);
    // The page's input goes to the view's render widget, which is its focus proxy.
    if (QWidget* proxy = m_view->focusProxy())
        proxy->setFocus(Qt::OtherFocusReason);
}

void WebBrowser::focus_main_window()
{
    if (!m_view)
        return;
    QWidget* window = m_view->window();
    window->activateWindow();
    window->setFocus(Qt::OtherFocusReason);
}

void WebBrowser::send_key(char character)
{
    QObject* target = QGuiApplication::focusObject();
    if (!target)
        return;
    const QChar typed = QChar::fromLatin1(character);
    const int key = key_code(typed);
    const QString text(typed);
    // Posted, not sent: the caller goes on at once and the page takes the key when events run next.
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, text));
    QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyRelease, key, Qt::NoModifier, text));
}

void WebBrowser::on_load_finished(bool ok)
{
    // The event the form knows as DocumentComplete: any end of a load, so that nobody polls for a page
    // that failed.
    m_flags.page_loaded = true;
    // A page that finished loading runs scripts again, whatever kept the one before busy.
    m_unanswered_scripts = 0;
    if (ok)
        m_crash_reloads = 0;
}

void WebBrowser::on_render_process_terminated(QWebEnginePage::RenderProcessTerminationStatus status, int exit_code)
{
    // Nothing will answer the waits in progress any more: end them now instead of at their time-outs.
    for (const QPointer<QEventLoop>& waiting : m_waits)
        if (waiting)
            waiting->exit(ended_renderer_gone);
    // The stuck page went with its renderer; the reloaded one answers scripts again.
    m_unanswered_scripts = 0;

    const char* how = "ended";
    switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
        how = "ended";
        break;
    case QWebEnginePage::AbnormalTerminationStatus:
        how = "ended abnormally";
        break;
    case QWebEnginePage::CrashedTerminationStatus:
        how = "crashed";
        break;
    case QWebEnginePage::KilledTerminationStatus:
        how = "was killed";
        break;
    }
    const std::string code = " (exit code " + std::to_string(exit_code) + ")";
    if (m_crash_reloads >= max_crash_reloads) {
        m_log(std::string("The browser's page process ") + how + code + " again; the page is not reloaded");
        return;
    }
    ++m_crash_reloads;
    m_log(std::string("The browser's page process ") + how + code + "; the page is reloaded");
    // Reloading from inside the termination signal would start the new renderer while WebEngine still tears
    // down the old one.
    QTimer::singleShot(0, m_page.data(), [page = m_page] {
        if (page)
            page->triggerAction(QWebEnginePage::Reload);
    });
}

} // namespace qf

#include "web_browser.moc"
