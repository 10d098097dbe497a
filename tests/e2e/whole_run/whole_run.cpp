#include "e2e/whole_run/whole_run.h"

#include "support/test_progress.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <algorithm>
#include <stdexcept>

namespace qf::test {

namespace fs = std::filesystem;

namespace {

// The folder, laid out before the program reads its addresses.txt.
fs::path prepared(const FixtureSite& site, const fs::path& app_folder, bool lay_out)
{
    // With lay_out false the folder is used exactly as it stands, so a run can start on what is
    // already there.
    if (lay_out && !site.lay_out_app_folder(app_folder)) {
        throw std::runtime_error("could not lay out the program's folder " + app_folder.string());
    }
    return app_folder;
}

} // namespace

ProgramOptions whole_run_options(const fs::path& app_folder, int tick_ms)
{
    ProgramOptions options;
    options.app_folder = app_folder;
    options.tick_ms = tick_ms;
    options.key_folder = app_folder / "key";
    options.use_keyring = false;
    options.version_text = FixtureSite::ProgramVersion;
    return options;
}

WholeRun::WholeRun(const FixtureSite& site, const fs::path& app_folder, int tick_ms, bool lay_out)
    : WholeRun(prepared(site, app_folder, lay_out), tick_ms)
{
}

WholeRun::WholeRun(const fs::path& app_folder, int tick_ms) : WholeRun(whole_run_options(app_folder, tick_ms)) {}

WholeRun::WholeRun(ProgramOptions options) : m_app_folder(options.app_folder), m_program(std::move(options))
{
    form().set_quit_action([] {});
    form().set_dialog_answerer([this](const std::string& text, bool yes_no) {
        m_dialogs.push_back(text);
        if (!yes_no || m_answers.empty()) {
            return true;
        }
        const bool yes = m_answers.front();
        m_answers.erase(m_answers.begin());
        return yes;
    });
    m_user.setInterval(20);
    QObject::connect(&m_user, &QTimer::timeout, [this] { look(); });
    m_user.start();
}

WholeRun::~WholeRun()
{
    m_user.stop();
}

bool WholeRun::start(std::chrono::milliseconds timeout)
{
    say_progress("starting the program");
    const auto started = std::chrono::steady_clock::now();
    if (!m_program.start()) {
        say_progress("the program did not start");
        return false;
    }
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        const auto messages = log_messages();
        if (std::find(messages.begin(), messages.end(), "All good...") != messages.end() &&
            form().command_depth() == 0) {
            say_progress("started after " + seconds_since(started));
            return true;
        }
        if (form().quit_requested()) {
            say_progress("start-up ended the program after " + seconds_since(started));
            return false;
        }
        QThread::msleep(5);
    }
    say_progress("not started after " + seconds_since(started));
    return false;
}

void WholeRun::type(controls::TextBox control, const std::string& value)
{
    QWidget* widget = window().findChild<QWidget*>(object_name(control));
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->setText(QString::fromStdString(value));
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        plain->setPlainText(QString::fromStdString(value));
    } else {
        throw std::invalid_argument("no text box named " + std::string(control.name));
    }
}

void WholeRun::tick(controls::Toggle control, bool on)
{
    auto* button = window().findChild<QAbstractButton*>(object_name(control));
    if (button == nullptr) {
        throw std::invalid_argument("no check box or option named " + std::string(control.name));
    }
    // Clicking only on a difference keeps the call idempotent, and click() emits the clicked
    // signal, which setChecked() would not.
    if (button->isChecked() != on) {
        button->click();
    }
}

void WholeRun::press(controls::CommandButton button)
{
    auto* found = window().findChild<QPushButton*>(object_name(button));
    if (found == nullptr) {
        throw std::invalid_argument("no button named " + std::string(button.name));
    }
    const bool building = m_building;
    m_building = building || button == controls::BuildPages;
    const std::string caption = found->text().toStdString();
    say_progress("pressing " + caption + " (" + std::string(button.name) + ")");
    const auto pressed = std::chrono::steady_clock::now();
    found->click();
    say_progress(caption + " ended after " + seconds_since(pressed));
    m_building = building;
}

std::vector<std::string> WholeRun::log_messages()
{
    std::vector<std::string> lines;
    auto* list = window().findChild<QListWidget*>(object_name(controls::ActivityLog));
    for (int i = 0; i < list->count(); ++i) {
        const std::string item = list->item(i)->text().toStdString();
        // Cuts the prefix up to the first blank, so "12:00:01 All good..." becomes "All good...".
        // An item without a blank yields an empty string, keeping indexes in step with the list.
        const std::size_t blank = item.find(' ');
        lines.push_back(blank == std::string::npos ? std::string() : item.substr(blank + 1));
    }
    return lines;
}

void WholeRun::show_real_boxes(std::function<void()> on_box)
{
    m_on_box = std::move(on_box);
    form().set_dialog_answerer(nullptr);
}

void WholeRun::wait(int ms)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}

fs::path WholeRun::newest_run_folder() const
{
    fs::path newest;
    fs::file_time_type newest_time{};
    std::error_code error;
    // With the error code, a products folder that can't be opened gives an empty loop and so an
    // empty path. On equal times the entry met first stays.
    for (const auto& entry : fs::directory_iterator(m_app_folder / "products", error)) {
        if (entry.is_directory() && (newest.empty() || entry.last_write_time() > newest_time)) {
            newest = entry.path();
            newest_time = entry.last_write_time();
        }
    }
    return newest;
}

void WholeRun::look()
{
    // While a modal box is up, only the box handler runs, on every timer tick until the box
    // closes; Continue and m_look wait.
    if (m_on_box && QApplication::activeModalWidget() != nullptr) {
        m_on_box();
        return;
    }
    auto* next = window().findChild<QPushButton*>(object_name(controls::Continue));
    // Continue belongs to Build Pages: outside a run (start-up included) the buttons stand enabled.
    if (m_auto_continue && m_building && next->isEnabled()) {
        // The store page asks for a scroll to load more items; then Continue.
        if (auto* view = window().findChild<QWebEngineView*>()) {
            view->page()->runJavaScript(QStringLiteral("window.scrollBy(0, 600);"));
        }
        m_continue_seen = true;
        // The colour is read before the click, which may change it, and one press on a button that
        // isn't pure green turns the flag false for good.
        m_continue_always_green =
            m_continue_always_green && next->palette().color(QPalette::Button) == QColor(0, 255, 0);
        ++m_continue_presses;
        next->click();
    }
    if (m_look) {
        m_look();
    }
}

} // namespace qf::test
