#include "gui/qt_form.h"

#include "gui/main_window.h"

#include "core/text/strings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPalette>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>

namespace qf {

namespace {

const QString ApplicationTitle = QStringLiteral("Quillforge");
const QColor ContinueGreen(0, 255, 0);

QString qstring(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Counts the commands running on the window's thread, nested ones included, however a command ends.
class DepthGuard
{
public:
    explicit DepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~DepthGuard() { --m_depth; }
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    int& m_depth;
};

} // namespace

QtForm::QtForm(MainWindow& window, int tick_ms)
    : m_window(window), m_tick_ms(std::max(tick_ms, 0)), m_quit_action([] { QCoreApplication::exit(0); })
{
    m_list = window.findChild<QListWidget*>(qstring(controls::ActivityLog.name));
    m_continue = button(controls::Continue.name);
    m_progress = window.findChild<QProgressBar*>(QStringLiteral("runProgress"));
    m_timer1 = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    Q_ASSERT(m_list && m_continue && m_timer1 && m_progress);

    connect(m_timer1, &QTimer::timeout, this, [this] {
        // A copy: the handler may replace itself while it runs.
        const std::function<void()> handler = m_timer1_handler;
        if (handler) {
            run_command(handler);
        }
    });

    // Quit is not a command of its own: it must act while a command runs, so it goes straight to
    // request_quit instead of through run_command.
    if (QPushButton* quit = button(controls::Quit.name)) {
        m_command_connections.insert(qstring(controls::Quit.name),
                                     connect(quit, &QPushButton::clicked, this, [this] { request_quit(); }));
    }
    m_window.set_close_handler([this] { request_quit(); });
}

QtForm::~QtForm()
{
    m_window.set_close_handler({});
}

QWidget* QtForm::control(std::string_view name) const
{
    return m_window.findChild<QWidget*>(qstring(name));
}

QPushButton* QtForm::button(std::string_view name) const
{
    return qobject_cast<QPushButton*>(control(name));
}

std::string QtForm::text(controls::TextBox box) const
{
    QWidget* widget = control(box.name);
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        return line->text().toStdString();
    }
    if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        return plain->toPlainText().toStdString();
    }
    return {};
}

void QtForm::set_text(controls::TextBox box, const std::string& value)
{
    QWidget* widget = control(box.name);
    if (auto* line = qobject_cast<QLineEdit*>(widget)) {
        line->setText(QString::fromStdString(value));
        line->setCursorPosition(0); // show the beginning of a long address, not its end
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
        plain->setPlainText(QString::fromStdString(value));
    }
}

void QtForm::focus_field(controls::TextBox box)
{
    if (QWidget* widget = control(box.name)) {
        // A field on a tab that is not shown gets its tab shown first.
        for (QWidget* parent = widget->parentWidget(); parent != nullptr; parent = parent->parentWidget()) {
            if (auto* tabs = qobject_cast<QTabWidget*>(parent)) {
                for (int i = 0; i < tabs->count(); ++i) {
                    if (tabs->widget(i)->isAncestorOf(widget)) {
                        tabs->setCurrentIndex(i);
                    }
                }
            }
        }
        widget->setFocus(Qt::OtherFocusReason);
        if (auto* line = qobject_cast<QLineEdit*>(widget)) {
            line->selectAll();
        }
    }
}

bool QtForm::checked(controls::Toggle toggle) const
{
    QWidget* widget = control(toggle.name);
    if (qobject_cast<QCheckBox*>(widget) != nullptr || qobject_cast<QRadioButton*>(widget) != nullptr) {
        return static_cast<QAbstractButton*>(widget)->isChecked();
    }
    return false;
}

void QtForm::set_checked(controls::Toggle toggle, bool on)
{
    QWidget* widget = control(toggle.name);
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        box->setChecked(on);
    } else if (auto* option = qobject_cast<QRadioButton*>(widget)) {
        // Selecting one option button clears the others of its group. Clearing the selected one leaves the
        // group without a choice, which Qt's exclusive groups refuse unless exclusivity is lifted meanwhile.
        if (!on && option->autoExclusive()) {
            option->setAutoExclusive(false);
            option->setChecked(false);
            option->setAutoExclusive(true);
        } else {
            option->setChecked(on);
        }
    }
}

void QtForm::set_enabled(controls::CommandButton command, bool enabled)
{
    if (QPushButton* target = button(command.name)) {
        target->setEnabled(enabled);
    }
}

bool QtForm::is_enabled(controls::CommandButton command) const
{
    const QPushButton* target = button(command.name);
    return target != nullptr && target->isEnabled();
}

void QtForm::set_all_buttons_enabled(bool enabled)
{
    for (QPushButton* target : m_window.findChildren<QPushButton*>()) {
        // The buttons of an open message box are the box's own, not the window's.
        if (target->window() == &m_window) {
            target->setEnabled(enabled);
        }
    }
}

void QtForm::set_continue_highlight(bool green)
{
    if (green) {
        QPalette palette = m_continue->palette();
        palette.setColor(QPalette::Button, ContinueGreen);
        m_continue->setPalette(palette);
    } else {
        // A palette with no role set gives every role back to what the button inherits.
        m_continue->setPalette(QPalette());
    }
}

void QtForm::bring_to_front()
{
    if (m_window.isMinimized()) {
        m_window.showNormal();
    }
    m_window.raise();
    m_window.activateWindow();
}

void QtForm::set_panes_visible(bool visible)
{
    for (const controls::TextBox box : {controls::ReplyPane, controls::PromptPane}) {
        if (QWidget* pane = control(box.name)) {
            pane->setVisible(visible);
        }
    }
}

void QtForm::log_append(const std::string& item)
{
    // The view follows the newest line only while it shows the end of the log: a user who scrolled up to
    // read keeps their place.
    const QScrollBar* bar = m_list->verticalScrollBar();
    m_follow_log = bar->value() >= bar->maximum();

    // Some lines carry the rest of a page: the list can show only a line's start, and laying out a line of
    // megabytes holds the window for seconds (11 s for 20 MB). The page itself is in its snapshot file.
    constexpr std::size_t ShownCharacters = 16 * 1024;
    const bool cut = item.size() > ShownCharacters && character_count(item) > ShownCharacters;
    QString shown = QString::fromStdString(cut ? first_characters(item, ShownCharacters) : item);
    if (cut) {
        shown += QStringLiteral("...");
    }
    // A line holding line breaks shows them as marks on its one row.
    const bool has_breaks = shown.contains(QLatin1Char('\n')) || shown.contains(QLatin1Char('\r'));
    if (has_breaks) {
        shown.replace(QStringLiteral("\r\n"), QStringLiteral(" \u00B6 "));
        shown.replace(QLatin1Char('\n'), QStringLiteral(" \u00B6 "));
        shown.replace(QLatin1Char('\r'), QStringLiteral(" \u00B6 "));
    }
    auto* line = new QListWidgetItem(shown);
    if (has_breaks || cut) {
        line->setData(MainWindow::LogLineRole, QString::fromStdString(item));
    }
    m_list->addItem(line);
    // The list lays its items out lazily; the line must be laid out before the immediate repaint so that it
    // shows while the caller keeps the thread busy.
    m_list->doItemsLayout();
    m_list->repaint();
}

void QtForm::log_clear()
{
    m_follow_log = true;
    m_list->clear();
    m_list->repaint();
}

void QtForm::log_set_top_index(int index)
{
    if (index < 0 || index >= m_list->count() || !m_follow_log) {
        return;
    }
    m_list->scrollToItem(m_list->item(index), QAbstractItemView::PositionAtTop);
}

void QtForm::show_progress(const std::string& text, const std::string& whole_text, int per_mille)
{
    if (per_mille < 0) {
        m_progress->hide();
        return;
    }
    m_progress->setValue(std::clamp(per_mille, 0, 1000));
    // The bar's text is a format, but the run's texts hold none of its %p, %v and %m.
    m_progress->setFormat(QString::fromStdString(text));
    m_progress->setToolTip(QString::fromStdString(whole_text));
    m_progress->setAccessibleDescription(QString::fromStdString(whole_text));
    m_progress->show();
    m_progress->repaint();
}

void QtForm::delay(int ticks)
{
    ++m_delay_calls;
    m_delay_ticks += std::max(ticks, 0);
    // Each tick ends a tick length after the previous one was due, not a tick length after its events were
    // done: the sleep's own lateness and the time the events take would otherwise add up over the thousands
    // of ticks of a run (about 1 ms a tick with the browser's events, an eighth of a page's run). A tick that
    // finds itself more than a tick late starts afresh from now instead of running short to catch up, so the
    // browser always gets its quiet time between two rounds of events.
    const auto tick_length = std::chrono::milliseconds(m_tick_ms);
    auto due = std::chrono::steady_clock::now();
    for (int tick = 0; tick < ticks; ++tick) {
        due += tick_length;
        const auto now = std::chrono::steady_clock::now();
        if (now > due) {
            due = now + tick_length;
        }
        std::this_thread::sleep_until(due);
        QCoreApplication::processEvents();
        throw_if_quitting();
    }
}

void QtForm::do_events()
{
    QCoreApplication::processEvents();
    throw_if_quitting();
}

void QtForm::message_box(const std::string& text)
{
    show_box(text, false);
}

bool QtForm::ask_yes_no(const std::string& text)
{
    return show_box(text, true);
}

bool QtForm::show_box(const std::string& text, bool yes_no)
{
    bool yes = false;
    if (m_dialog_answerer) {
        const bool answer = m_dialog_answerer(text, yes_no);
        yes = yes_no && answer;
    } else {
        QMessageBox box(QMessageBox::NoIcon, ApplicationTitle, QString::fromStdString(text),
                        yes_no ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok, &m_window);
        m_open_boxes.emplace_back(&box);
        const int result = box.exec();
        std::erase_if(m_open_boxes, [&box](const QPointer<QMessageBox>& open) { return open == &box; });
        yes = yes_no && result == QMessageBox::Yes;
    }
    throw_if_quitting();
    return yes;
}

void QtForm::set_timer1_enabled(bool enabled)
{
    if (enabled) {
        m_timer1->start();
    } else {
        m_timer1->stop();
    }
}

void QtForm::set_timer1_handler(std::function<void()> on_tick)
{
    m_timer1_handler = std::move(on_tick);
}

void QtForm::set_command_handler(controls::CommandButton clicked, std::function<void()> handler)
{
    const QString button_name = qstring(clicked.name);
    auto* target = m_window.findChild<QPushButton*>(button_name);
    if (target == nullptr) {
        return;
    }
    if (const auto previous = m_command_connections.find(button_name); previous != m_command_connections.end()) {
        disconnect(previous.value());
    }
    m_command_connections.insert(button_name, connect(target, &QPushButton::clicked, this, [this, handler] {
                                     // A copy: the handler may rewire its own button while it runs.
                                     const std::function<void()> command = handler;
                                     run_command(command);
                                 }));
}

void QtForm::run_command(const std::function<void()>& command)
{
    // Once Quit is on its way nothing new starts; the running command is unwinding.
    if (!command || m_quit_requested) {
        return;
    }
    {
        const DepthGuard guard(m_depth);
        try {
            command();
        } catch (const QuitRequested&) {
            // The outermost command finishes the quit below; a nested one just returns into the wait it
            // interrupted, and that wait throws again once its event processing is over.
        } catch (const std::exception& error) {
            qWarning("Quillforge: a command ended with an error: %s", error.what());
        } catch (...) {
            qWarning("Quillforge: a command ended with an unknown error");
        }
    }
    if (m_depth == 0 && m_quit_requested) {
        finish_quit();
    }
}

void QtForm::request_quit()
{
    if (m_depth == 0) {
        finish_quit();
        return;
    }
    m_quit_requested = true;
    // A modal box holds the running command in its own event loop; closing it lets the command see the flag.
    for (const QPointer<QMessageBox>& box : m_open_boxes) {
        if (box) {
            box->done(QDialog::Rejected);
        }
    }
}

void QtForm::throw_if_quitting() const
{
    if (m_quit_requested) {
        throw QuitRequested{};
    }
}

void QtForm::finish_quit()
{
    m_quit_requested = true;
    if (m_quit_finished) {
        return;
    }
    m_quit_finished = true;
    m_timer1->stop();
    for (const QPointer<QMessageBox>& box : m_open_boxes) {
        if (box) {
            box->done(QDialog::Rejected);
        }
    }
    m_window.hide();
    if (m_quit_action) {
        m_quit_action();
    }
}

} // namespace qf
