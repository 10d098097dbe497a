#pragma once

#include "core/ports/form.h"

#include <QHash>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <string>
#include <vector>

class QListWidget;
class QMessageBox;
class QProgressBar;
class QPushButton;
class QTimer;

namespace qf {

class MainWindow;

// The form port on the real main window. Everything runs on the window's thread: a command handler runs
// to its end, and other handlers (a click on Stop Build, Timer1, browser events) run inside its waits.
//
// Quit has to end the program from inside any wait. A wait that finds the quit flag set throws
// QuitRequested; the wrapper around every command handler catches it at the outermost command and
// finishes quitting there. A nested handler (Stop Build clicked during Build Pages' delay) swallows it
// instead, because an exception must never cross Qt's event loop: the flag stays set and the outer wait
// throws as soon as its event processing returns.
class QtForm : public QObject, public Form
{
    Q_OBJECT

public:
    // `tick_ms` is the length of one delay tick: 10 ms in the program, shorter in whole-run tests. The
    // window must outlive the form. Quit (Command3) and the window's close button both call request_quit.
    explicit QtForm(MainWindow& window, int tick_ms = 10);
    ~QtForm() override;

    QtForm(const QtForm&) = delete;
    QtForm& operator=(const QtForm&) = delete;

    std::string text(controls::TextBox box) const override;
    void set_text(controls::TextBox box, const std::string& value) override;
    void focus_field(controls::TextBox box) override;
    bool checked(controls::Toggle control) const override;
    void set_checked(controls::Toggle control, bool on) override;
    void set_enabled(controls::CommandButton button, bool enabled) override;
    bool is_enabled(controls::CommandButton button) const override;
    void lock_all_buttons() override { set_all_buttons_enabled(false); }
    void unlock_all_buttons() override { set_all_buttons_enabled(true); }
    void set_continue_highlight(bool green) override;
    void bring_to_front() override;
    void set_panes_visible(bool visible) override;

    void log_append(const std::string& item) override;
    void log_clear() override;
    void log_set_top_index(int index) override;
    void show_progress(const std::string& text, const std::string& whole_text, int per_mille) override;

    void delay(int ticks) override;
    void do_events() override;

    void message_box(const std::string& text) override;
    bool ask_yes_no(const std::string& text) override;

    void set_timer1_enabled(bool enabled) override;
    void set_timer1_handler(std::function<void()> on_tick) override;

    FormFlags& flags() override { return m_flags; }

    // With no command running the program ends at once. Otherwise the quit flag is set, every open message
    // box of the form is closed so that its wait ends, and the running command unwinds through
    // QuitRequested; the program ends when it is out.
    void request_quit() override;

    // True once Quit was asked for. Waits outside this form (the browser's own) poll it to end early.
    bool quit_requested() const { return m_quit_requested; }

    // Connects a click on `button` to `handler`, run through run_command; it replaces what the button did
    // before (Quit's default included).
    void set_command_handler(controls::CommandButton button, std::function<void()> handler);

    // Runs one command on the window's thread with the quit handling described above. Also for work the
    // program's root starts itself, such as the start-up checks. Any other exception a handler lets out is
    // reported on stderr and dropped, so that it never crosses the event loop.
    void run_command(const std::function<void()>& command);

    // What finishing a quit does after the window is hidden: QCoreApplication::exit(0) unless replaced.
    void set_quit_action(std::function<void()> action) { m_quit_action = std::move(action); }

    // Test seam: when set, message_box and ask_yes_no call it instead of showing a box. `yes_no` tells the
    // question from the OK box; the return value is the Yes/No answer and is ignored for OK boxes.
    void set_dialog_answerer(std::function<bool(const std::string& text, bool yes_no)> answerer)
    {
        m_dialog_answerer = std::move(answerer);
    }

    // How many commands are running, nested ones included.
    int command_depth() const { return m_depth; }

    // The fixed waits asked of this form since it was made: the delay calls and the ticks they asked for
    // (what a wait cut short by Quit did not sleep is counted too). The run-cost figures compare a run's
    // wall time with these.
    long long delay_calls() const { return m_delay_calls; }
    long long delay_ticks() const { return m_delay_ticks; }

private:
    QWidget* control(std::string_view name) const;
    QPushButton* button(std::string_view name) const;
    void set_all_buttons_enabled(bool enabled);
    bool show_box(const std::string& text, bool yes_no);
    void throw_if_quitting() const;
    void finish_quit();

    MainWindow& m_window;
    QListWidget* m_list = nullptr;
    QProgressBar* m_progress = nullptr;
    // False while the user has scrolled the log up to read: new lines then leave the view where it is.
    bool m_follow_log = true;
    QPushButton* m_continue = nullptr;
    QTimer* m_timer1 = nullptr;
    int m_tick_ms;
    FormFlags m_flags;
    std::function<void()> m_timer1_handler;
    std::function<void()> m_quit_action;
    std::function<bool(const std::string&, bool)> m_dialog_answerer;
    QHash<QString, QMetaObject::Connection> m_command_connections;
    std::vector<QPointer<QMessageBox>> m_open_boxes;
    int m_depth = 0;
    long long m_delay_calls = 0;
    long long m_delay_ticks = 0;
    bool m_quit_requested = false;
    bool m_quit_finished = false;
};

} // namespace qf
