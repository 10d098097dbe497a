/*
 * Checks the form through a real Qt window: a test sets something through the form's interface,
 * then reads the widgets themselves, or acts on the widgets and reads the form. The fixture owns
 * one window and one form with a 1 ms tick, and its quit action only counts, so a test can ask the
 * program to end and carry on. Delays and message boxes wait inside the test, so user actions are
 * queued as timers beforehand and fire during that wait. Commands unwind from such a wait when
 * quitting is requested, and scope guards record that they did. The log tests go through the
 * activity log, which numbers the lines and passes them on to the list widget.
 */
#include "core/run/activity_log.h"
#include "gui/main_window.h"
#include "gui/qt_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QEvent>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSet>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Runs a function when it goes out of scope: proof that a command unwound instead of being cut off.
class OnUnwind
{
public:
    // The action runs from a destructor, possibly while an exception is already unwinding the
    // stack, so it must not throw: that would terminate the test program.
    explicit OnUnwind(std::function<void()> action) : m_action(std::move(action)) {}
    ~OnUnwind() { m_action(); }
    // A copy would run the action a second time and report an unwinding that did not happen.
    OnUnwind(const OnUnwind&) = delete;
    OnUnwind& operator=(const OnUnwind&) = delete;

private:
    std::function<void()> m_action;
};

// Counts the events posted to it.
class EventCounter : public QObject
{
public:
    int count = 0;

protected:
    // User events are swallowed here as handled; other types still go to QObject, which needs them
    // for its own work.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User) {
            ++count;
            return true;
        }
        return QObject::event(event);
    }
};

// Counts paint events of the watched widget.
class PaintCounter : public QObject
{
public:
    int count = 0;

protected:
    // The base class returns false, so the watched widget still receives its paint event and draws
    // as usual while it is counted.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
};

// Googletest builds a fresh fixture for each test, so texts, locks, handlers and the quit count
// never carry over from one test to the next.
class QtFormTest : public testing::Test
{
protected:
    QtFormTest()
    {
        // Replaces the ending of the program by a count. Tests that install their own quit action
        // must count for themselves.
        form.set_quit_action([this] { ++quit_calls; });
    }

    // Looks a widget up by object name and type together. A name that exists on another type of
    // widget gives null, and most callers use the result unchecked, so a renamed control shows up
    // as a crash in its test.
    template <typename T, typename Handle> T* find(Handle control) const
    {
        return window.findChild<T*>(qf::object_name(control));
    }

    QPushButton* button(qf::controls::CommandButton control) const { return find<QPushButton>(control); }

    void show_window()
    {
        // Visibility, painting and scroll positions mean something only once the window is on
        // screen, so tests that look at these call this first.
        window.show();
        // A failed assertion here returns from this helper only; the calling test is marked as
        // failed but keeps running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // Starts `action` `ms` milliseconds from now, inside whatever wait is running then.
    void after(int ms, std::function<void()> action) { QTimer::singleShot(ms, &window, std::move(action)); }

    // Declared before the form because the form is built on it. Members are destroyed in reverse
    // order, so the form goes first and never outlives its window.
    qf::MainWindow window{QStringLiteral("1.0.48")};
    // The second argument is the length of a delay tick in milliseconds. With 1, `delay(10000)`
    // means about ten seconds and `delay(10)` about ten milliseconds.
    qf::QtForm form{window, 1};
    int quit_calls = 0;
};

TEST_F(QtFormTest, TextsOfTextBoxesByName)
{
    struct Row
    {
        qf::controls::TextBox control;
        std::string value;
    };
    // The values cover UTF-8 of two and three bytes, line breaks with an empty line between them,
    // markup that must stay plain text, and the empty string.
    const std::vector<Row> rows = {
        {qf::controls::AmazonStartUrl, "https://www.amazon.de/gp/bestsellers/ce-de/"},
        {qf::controls::GeneralSubject, "Kopfh\xc3\xb6rer \xe2\x80\x93 kabellos"},
        {qf::controls::ApiKey, "sk-secret-key"},
        {qf::controls::ReplyPane, "first line\nsecond line\n\nfourth line"},
        {qf::controls::PageText, "<h1>page</h1>\n<p>text</p>"},
        {qf::controls::PromptH1Title, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.control.name));
        form.set_text(row.control, row.value);
        EXPECT_EQ(form.text(row.control), row.value);
    }
    // Reading the widgets directly shows that the text was decoded as UTF-8 and reached the
    // screen. A form that merely remembered the string would pass the loop above but fail here.
    EXPECT_EQ(find<QLineEdit>(qf::controls::GeneralSubject)->text(),
              QString::fromUtf8("Kopfh\xc3\xb6rer \xe2\x80\x93 kabellos"));
    EXPECT_EQ(find<QPlainTextEdit>(qf::controls::PageText)->toPlainText(),
              QStringLiteral("<h1>page</h1>\n<p>text</p>"));

    // A handle whose name is not a text box of the window reads as "" and ignores writes.
    for (const std::string_view other :
         {std::string_view("Text99"), qf::controls::BuildPages.name, qf::controls::ContinueBuild.name,
          qf::controls::ActivityLog.name, std::string_view(), std::string_view("text25")}) {
        SCOPED_TRACE(std::string(other));
        form.set_text(qf::controls::TextBox{other}, "changed");
        EXPECT_EQ(form.text(qf::controls::TextBox{other}), "");
    }
    // The button's name was among the handles written to above, so its caption proves that the
    // write was dropped and not just hidden from `text`.
    EXPECT_EQ(button(qf::controls::BuildPages)->text(), QStringLiteral("Build Pages"));
}

TEST_F(QtFormTest, CheckBoxesAndOptionButtonsByName)
{
    EXPECT_FALSE(form.checked(qf::controls::ContinueBuild));
    form.set_checked(qf::controls::ContinueBuild, true);
    EXPECT_TRUE(form.checked(qf::controls::ContinueBuild));
    EXPECT_TRUE(find<QCheckBox>(qf::controls::ContinueBuild)->isChecked());
    form.set_checked(qf::controls::LimitTitleFirstComma, false);
    EXPECT_FALSE(form.checked(qf::controls::LimitTitleFirstComma));

    // The two chat back-ends are one group: choosing one clears the other.
    EXPECT_TRUE(form.checked(qf::controls::ChatGptFree));
    form.set_checked(qf::controls::ChatGptApi, true);
    EXPECT_TRUE(form.checked(qf::controls::ChatGptApi));
    EXPECT_FALSE(form.checked(qf::controls::ChatGptFree));
    form.set_checked(qf::controls::ChatGptFree, true);
    EXPECT_FALSE(form.checked(qf::controls::ChatGptApi));
    EXPECT_TRUE(form.checked(qf::controls::ChatGptFree));
    // Clearing the chosen one leaves no choice, and a later choice still clears the other.
    form.set_checked(qf::controls::ChatGptFree, false);
    EXPECT_FALSE(form.checked(qf::controls::ChatGptApi));
    EXPECT_FALSE(form.checked(qf::controls::ChatGptFree));
    form.set_checked(qf::controls::ChatGptApi, true);
    form.set_checked(qf::controls::ChatGptFree, true);
    EXPECT_FALSE(form.checked(qf::controls::ChatGptApi));

    // Names of other kinds of control, an unknown name and an empty one: setting them must do
    // nothing, and reading them gives false even right after setting true.
    for (const std::string_view other : {qf::controls::PagesToBuild.name, qf::controls::BuildPages.name,
                                         std::string_view("Check99"), std::string_view()}) {
        SCOPED_TRACE(std::string(other));
        form.set_checked(qf::controls::CheckBox{other}, true);
        EXPECT_FALSE(form.checked(qf::controls::CheckBox{other}));
    }
}

TEST_F(QtFormTest, OneButtonByName)
{
    form.set_enabled(qf::controls::StopBuild, false);
    EXPECT_FALSE(form.is_enabled(qf::controls::StopBuild));
    EXPECT_FALSE(button(qf::controls::StopBuild)->isEnabled());
    EXPECT_TRUE(form.is_enabled(qf::controls::BuildPages));
    form.set_enabled(qf::controls::StopBuild, true);
    EXPECT_TRUE(form.is_enabled(qf::controls::StopBuild));

    // Only command buttons are switched this way.
    const qf::controls::CommandButton text_box{qf::controls::PagesToBuild.name};
    // The handle carries a text box's name, so the call finds no command button and the text box
    // stays enabled.
    form.set_enabled(text_box, false);
    EXPECT_TRUE(find<QLineEdit>(qf::controls::PagesToBuild)->isEnabled());
    // False here means "no such command button", although the widget of that name is enabled.
    // Callers cannot tell this from a disabled button.
    EXPECT_FALSE(form.is_enabled(text_box));
    EXPECT_FALSE(form.is_enabled(qf::controls::CommandButton{"Command99"}));
}

TEST_F(QtFormTest, LockingDisablesEveryCommandButtonAndLeavesTheSettingsEditable)
{
    show_window();
    // A box open over the window has buttons of its own, which locking must leave alone.
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Quillforge"), QStringLiteral("open"), QMessageBox::Ok,
                    &window);
    // `show` returns at once, unlike `exec`, so the test can go on with the box open.
    box.show();

    form.lock_all_buttons();

    QSet<QString> locked;
    // The search is recursive and the box is a child of the window, so its OK button is found too.
    // Comparing `window()` keeps only the buttons that sit in the main window itself.
    for (const QPushButton* target : window.findChildren<QPushButton*>()) {
        if (target->window() == &window) {
            EXPECT_FALSE(target->isEnabled()) << target->objectName().toStdString();
            locked.insert(target->objectName());
        }
    }
    // Comparing whole sets catches both mistakes: a button in the window that is absent from the
    // declared list, and a declared button that the window does not have.
    QSet<QString> all_buttons;
    for (const qf::controls::CommandButton declared : qf::controls::AllCommandButtons) {
        all_buttons.insert(qf::object_name(declared));
    }
    EXPECT_EQ(locked, all_buttons);
    EXPECT_TRUE(box.button(QMessageBox::Ok)->isEnabled());

    std::vector<QWidget*> settings;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(widget) || qobject_cast<QPlainTextEdit*>(widget) ||
            qobject_cast<QCheckBox*>(widget) || qobject_cast<QRadioButton*>(widget) ||
            widget->objectName() == qf::object_name(qf::controls::ActivityLog)) {
            // UseChatGpt is left out because it is disabled both under the lock and after
            // unlocking, which is checked separately below.
            if (widget->window() == &window && widget->objectName() != qf::object_name(qf::controls::UseChatGpt)) {
                settings.push_back(widget);
            }
        }
    }
    // Guards the loop that follows: if the search found nothing, that loop would pass without
    // checking anything.
    EXPECT_GT(settings.size(), 30U);
    for (const QWidget* widget : settings) {
        EXPECT_TRUE(widget->isEnabled()) << widget->objectName().toStdString();
    }
    EXPECT_FALSE(find<QCheckBox>(qf::controls::UseChatGpt)->isEnabled());

    // The user edits a field while a run holds the lock; the run reads the new text.
    auto* subject = find<QLineEdit>(qf::controls::GeneralSubject);
    subject->setFocus();
    // With the old text selected, typing replaces it. Otherwise the new words would be mixed with
    // whatever the field already held.
    subject->selectAll();
    QTest::keyClicks(subject, QStringLiteral("Bluetooth Speakers"));
    EXPECT_EQ(form.text(qf::controls::GeneralSubject), "Bluetooth Speakers");
    QTest::mouseClick(find<QCheckBox>(qf::controls::ContinueBuild), Qt::LeftButton);
    EXPECT_TRUE(form.checked(qf::controls::ContinueBuild));

    form.unlock_all_buttons();
    for (const qf::controls::CommandButton declared : qf::controls::AllCommandButtons) {
        EXPECT_TRUE(form.is_enabled(declared)) << declared.name;
    }
    EXPECT_FALSE(find<QCheckBox>(qf::controls::UseChatGpt)->isEnabled());
}

TEST_F(QtFormTest, PanesOverTheBrowserShowAndHide)
{
    show_window();
    // `isVisible` is true only when all the parents are shown as well, which is why the window had
    // to be on screen first.
    form.set_panes_visible(true);
    EXPECT_TRUE(find<QLineEdit>(qf::controls::PromptPane)->isVisible());
    EXPECT_TRUE(find<QPlainTextEdit>(qf::controls::ReplyPane)->isVisible());
    form.set_panes_visible(false);
    EXPECT_FALSE(find<QLineEdit>(qf::controls::PromptPane)->isVisible());
    EXPECT_FALSE(find<QPlainTextEdit>(qf::controls::ReplyPane)->isVisible());
}

TEST_F(QtFormTest, ActivityLogNumbersLinesAndKeepsTheNewestInView)
{
    show_window();
    auto* list = find<QListWidget>(qf::controls::ActivityLog);
    qf::ActivityLog log(form);

    log.lp1("Program started");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("1 Program started"));
    // A point just inside the top left corner tells which row is at the top of the view.
    EXPECT_EQ(list->indexAt(QPoint(1, 1)).row(), 0);

    // Up to five lines the view stays at row 0. From the sixth on, the top row is the number of
    // lines minus five: 6 lines give row 1, and 40 lines give row 35.
    for (int line = 2; line <= 5; ++line) {
        log.lp1("line");
    }
    EXPECT_EQ(list->indexAt(QPoint(1, 1)).row(), 0);
    log.lp1("sixth");
    EXPECT_EQ(list->item(5)->text(), QStringLiteral("6 sixth"));
    EXPECT_EQ(list->indexAt(QPoint(1, 1)).row(), 1);
    // The scroll bar counts rows, not pixels, so one line scrolled off is the value 1.
    EXPECT_EQ(list->verticalScrollBar()->value(), 1);

    for (int line = 7; line <= 40; ++line) {
        log.lp1("line " + std::to_string(line));
    }
    EXPECT_EQ(list->indexAt(QPoint(1, 1)).row(), 35);
    const QRect newest = list->visualItemRect(list->item(39));
    EXPECT_TRUE(list->viewport()->rect().contains(newest)) << "the newest line is in view";
}

TEST_F(QtFormTest, LogLineIsPaintedBeforeTheCallerYields)
{
    show_window();
    auto* list = find<QListWidget>(qf::controls::ActivityLog);
    // Finishes the painting still pending from showing the window, so the counter sees only what
    // the append causes.
    QApplication::processEvents();
    PaintCounter paints;
    list->viewport()->installEventFilter(&paints);

    form.log_append("1 painted at once");
    // No events are processed between the append and this check, so a paint that was merely
    // scheduled would not be counted yet.
    EXPECT_GE(paints.count, 1) << "painted without returning to the event loop";
    EXPECT_EQ(list->count(), 1);
    EXPECT_TRUE(list->visualItemRect(list->item(0)).isValid());
    list->viewport()->removeEventFilter(&paints);
}

TEST_F(QtFormTest, AVeryLongLogLineShowsItsStartOnly)
{
    auto* list = find<QListWidget>(qf::controls::ActivityLog);
    // 16 Ki characters of text, the last a two-byte one that the cut must not split.
    const std::string start(16 * 1024 - 1, 'a');
    // One "b" and 16,382 times "a" make 16,383 bytes, so the two bytes of the last kept character
    // are numbers 16,384 and 16,385. A cut by bytes at 16,384 would split it; a cut by characters
    // keeps it whole.
    const std::string line = "b" + start.substr(1) + "\xC3\xA9" + std::string(4 * 1024 * 1024, 'c');

    // Appends directly to the form and not through the activity log, whose own cut at 4000
    // characters would hide the one tested here.
    form.log_append(line);
    form.log_append("short line");

    ASSERT_EQ(list->count(), 2);
    const QString shown = list->item(0)->text();
    EXPECT_EQ(shown, QString::fromStdString("b" + start.substr(1) + "\xC3\xA9") + QStringLiteral("..."));
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("short line"));
}

// The log's newest line must never be covered: a line of 20,000 characters, or one with line breaks, is
// shown on its one row ending in "...", with no horizontal scroll bar, at the default size and larger.
TEST_F(QtFormTest, LongAndMultiLineLogLinesLeaveTheNewestLineInView)
{
    show_window();
    auto* list = find<QListWidget>(qf::controls::ActivityLog);
    qf::ActivityLog log(form);
    const std::string long_line = "1Cresp= " + std::string(20'000, 'x');
    const std::string broken_line = "first\r\nsecond\nthird";

    // The first size is taken before the loop resizes anything. Each round logs nine lines, so the
    // first round gives numbers 1 to 9 and the second 10 to 18.
    for (const QSize size : {window.size(), QSize(1600, 1000)}) {
        SCOPED_TRACE(size.width());
        window.resize(size);
        QApplication::processEvents();
        for (int line = 0; line < 8; ++line) {
            // Even steps log the long line and odd ones the broken line. Step 7 is therefore
            // broken and step 6 long, which puts them one and two rows above "newest".
            log.lp1(line % 2 == 0 ? long_line : broken_line);
        }
        log.lp1("newest");
        const int newest_row = list->count() - 1;
        const QRect newest = list->visualItemRect(list->item(newest_row));
        EXPECT_TRUE(list->viewport()->rect().contains(newest)) << "the newest line is wholly in view";
        EXPECT_FALSE(list->horizontalScrollBar()->isVisible());
        EXPECT_LE(list->viewport()->geometry().bottom(), list->rect().bottom());
        // Each line takes one row as wide as the list: the long one is cut on screen, not widened.
        const QRect long_row = list->visualItemRect(list->item(newest_row - 2));
        // Equal heights show that the long text was not wrapped over several rows, which would
        // push the newest line out of view.
        EXPECT_EQ(long_row.height(), newest.height());
        EXPECT_LE(long_row.right(), list->viewport()->rect().right());
    }
    // The list keeps the whole lines as logged (a long one cut to its first 4000 characters); the breaks show
    // as marks.
    const int broken_row = list->count() - 2;
    EXPECT_EQ(list->item(broken_row)->text(), QStringLiteral("17 first \u00B6 second \u00B6 third"));
    // The item's text is only what is shown. `log_line` gives the line with its original breaks,
    // including the carriage return.
    EXPECT_EQ(qf::MainWindow::log_line(*list, broken_row), QString::fromStdString("17 " + broken_line));
    // The long text is 8 + 20,000 = 20,008 characters. With 4000 kept, 16,008 are reported as cut;
    // the number "16 " in front is not part of that count.
    EXPECT_EQ(qf::MainWindow::log_line(*list, broken_row - 1),
              QString::fromStdString("16 " + long_line.substr(0, 4000) + " ... (16008 characters cut)"));
}

TEST_F(QtFormTest, LogFollowsTheNewestLineUnlessScrolledUpAndCopiesALineWhole)
{
    show_window();
    auto* list = find<QListWidget>(qf::controls::ActivityLog);
    qf::ActivityLog log(form);
    for (int line = 1; line <= 30; ++line) {
        log.lp1("line " + std::to_string(line) + "\nsecond part");
    }
    QScrollBar* bar = list->verticalScrollBar();
    // The view starts at the end, which is the state in which it follows new lines.
    EXPECT_EQ(bar->value(), bar->maximum());

    // Scrolled up to read: new lines leave the view where it is.
    bar->setValue(3);
    log.lp1("while reading");
    EXPECT_EQ(bar->value(), 3);
    EXPECT_EQ(list->indexAt(QPoint(1, 1)).row(), 3);

    // A double click copies the line under it whole, line breaks included.
    QApplication::clipboard()->clear();
    const QRect row = list->visualItemRect(list->item(4));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("5 line 5\nsecond part"));
    // So does the context menu's "Copy line"; "Copy all lines" takes the whole log.
    QApplication::clipboard()->clear();
    // The list offers its context menu through its own actions, so they can be triggered without
    // opening a menu. The order is fixed: first the single line, then the whole log.
    const QList<QAction*> actions = list->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("Copy line"));
    // Nothing was clicked since the double click, so the action still applies to the same line.
    // The clipboard was emptied before, so an earlier copy cannot pass for this one.
    actions[0]->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("5 line 5\nsecond part"));
    actions[1]->trigger();
    // Thirty lines came from the loop and "while reading" was the 31st, so the copied log must end
    // with it.
    EXPECT_TRUE(QApplication::clipboard()->text().endsWith(QStringLiteral("\n31 while reading")));

    // Back at the end, it follows again.
    bar->setValue(bar->maximum());
    log.lp1("following again");
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_TRUE(list->viewport()->rect().contains(list->visualItemRect(list->item(list->count() - 1))));
}

TEST_F(QtFormTest, ProgressBarShowsOnlyWhileGiven)
{
    show_window();
    auto* bar = window.findChild<QProgressBar*>(QStringLiteral("runProgress"));
    ASSERT_NE(bar, nullptr);
    EXPECT_FALSE(bar->isVisible()) << "a window at rest looks as it always has";

    form.show_progress("1/2, 16 min left", "Page 1 of 2, product 3 of 5, about 16 min left", 60);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->value(), 60);
    // The text on the bar is the one given, not a percentage worked out from the value.
    EXPECT_EQ(bar->text(), QStringLiteral("1/2, 16 min left"));
    EXPECT_EQ(bar->toolTip(), QStringLiteral("Page 1 of 2, product 3 of 5, about 16 min left"));
    // The percent sign has to come through unchanged, although QProgressBar gives sequences such
    // as %p and %v a meaning in its format.
    form.show_progress("100% done", "", 1000);
    EXPECT_EQ(bar->text(), QStringLiteral("100% done"));

    // In the Controls frame, left of Report Bug, over no other control.
    EXPECT_EQ(bar->parentWidget()->objectName(), QStringLiteral("Frame3"));
    // Only visible siblings in the same frame are compared, as their geometries share one
    // coordinate system with the bar's.
    for (QWidget* sibling : bar->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (sibling != bar && sibling->isVisible()) {
            EXPECT_FALSE(sibling->geometry().intersects(bar->geometry())) << sibling->objectName().toStdString();
        }
    }

    // A negative value takes the bar away again.
    form.show_progress("", "", -1);
    EXPECT_FALSE(bar->isVisible());
}

// The real form, except that the first `quiet_lines` log lines never reach the list. The list view lays all
// its lines out again for every line added, so 32001 real lines take half a minute; this way the log reaches
// its limit in milliseconds and the last lines before it, the clearing and the new first line still go
// through the real list.
class QuietStartForm : public qf::QtForm
{
public:
    QuietStartForm(qf::MainWindow& window, int quiet_lines) : QtForm(window, 1), m_quiet_lines(quiet_lines) {}

    // Swallows lines until the quiet number is reached. The activity log still counts them, so its
    // numbering goes on as if they had been shown.
    void log_append(const std::string& item) override
    {
        if (m_dropped < m_quiet_lines) {
            ++m_dropped;
            return;
        }
        QtForm::log_append(item);
    }
    // The log asks for a row counted over all its lines, but the list lacks the dropped ones, so
    // the index is shifted by their number. While lines are still being dropped the result can
    // fall below zero and is held at 0.
    void log_set_top_index(int index) override { QtForm::log_set_top_index(std::max(0, index - m_dropped)); }
    // After a clear, all lines must reach the list. Without resetting both values, new lines would
    // be swallowed again or their row indexes shifted by the old number of dropped lines.
    void log_clear() override
    {
        m_quiet_lines = 0;
        m_dropped = 0;
        QtForm::log_clear();
    }

private:
    int m_quiet_lines;
    // Serves both as the count towards the quiet limit and as the offset between the log's rows
    // and the list's.
    int m_dropped = 0;
};

TEST(ActivityLogLimit, AfterLine32001TheListStartsAgainAtOne)
{
    qf::MainWindow window(QStringLiteral("1.0.48"));
    QuietStartForm form(window, 31990);
    form.set_quit_action([] {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto* list = window.findChild<QListWidget*>(qf::object_name(qf::controls::ActivityLog));
    qf::ActivityLog log(form);

    for (int line = 1; line <= 32001; ++line) {
        log.lp1("building");
    }
    // Of the 32,001 lines, 31,990 were dropped, which leaves 11 in the list: numbers 31991 to
    // 32001. The limit itself has not cleared anything yet.
    ASSERT_EQ(list->count(), 11);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("31991 building"));
    EXPECT_EQ(list->item(10)->text(), QStringLiteral("32001 building"));
    EXPECT_EQ(list->item(list->indexAt(QPoint(1, 1)).row())->text(), QStringLiteral("31997 building"));

    // The line after 32,001 triggers the clearing and is itself the first line of the new list, so
    // it is not lost.
    log.lp1("after the limit");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("1 after the limit"));
    EXPECT_EQ(list->indexAt(QPoint(1, 1)).row(), 0);
    log.lp1("next");
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("2 next"));
}

// The same with every line in the real list. Left out of the normal runs because it takes about half a
// minute (--gtest_also_run_disabled_tests runs it); it prints how long the 32001 lines took.
TEST_F(QtFormTest, DISABLED_ActivityLogHolds32001RealLines)
{
    show_window();
    auto* list = find<QListWidget>(qf::controls::ActivityLog);
    qf::ActivityLog log(form);

    // A steady clock is used because a change of the system time during the run would distort the
    // measurement.
    const auto start = std::chrono::steady_clock::now();
    for (int line = 1; line <= 32001; ++line) {
        log.lp1("building");
    }
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    std::cout << "[          ] 32001 log lines on the shown window took " << took.count() << " ms\n";
    ASSERT_EQ(list->count(), 32001);
    EXPECT_EQ(list->item(32000)->text(), QStringLiteral("32001 building"));

    log.lp1("after the limit");
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("1 after the limit"));
}

TEST_F(QtFormTest, DelayOfNoTicksRunsNoEventsAndOneTickRunsThem)
{
    for (const int none : {0, -3}) {
        SCOPED_TRACE(none);
        EventCounter posted;
        bool timer_ran = false;
        // Two kinds of work are waiting, a timer that is due at once and a posted event, so the
        // test sees that a delay of no ticks leaves both alone. Tying the timer to `posted` drops
        // it if that object goes first.
        QTimer::singleShot(0, &posted, [&timer_ran] { timer_ran = true; });
        // The event queue takes ownership of the event, so it must come from the heap and is not
        // deleted here.
        QCoreApplication::postEvent(&posted, new QEvent(QEvent::User));

        form.delay(none);
        EXPECT_EQ(posted.count, 0);
        EXPECT_FALSE(timer_ran);

        form.delay(1);
        EXPECT_EQ(posted.count, 1);
        EXPECT_TRUE(timer_ran);
    }

    EventCounter posted;
    QCoreApplication::postEvent(&posted, new QEvent(QEvent::User));
    // Unlike a delay of zero, this call handles the waiting events without any tick.
    form.do_events();
    EXPECT_EQ(posted.count, 1);
}

TEST_F(QtFormTest, DelaySleepsOneTickEachTime)
{
    // A second form on the same window with a longer tick: 20 ticks of 5 ms must take at least 100
    // ms. There is no upper bound, since a sleep may last longer than asked.
    qf::QtForm slow(window, 5);
    QElapsedTimer clock;
    clock.start();
    slow.delay(20);
    EXPECT_GE(clock.elapsed(), 20 * 5);
}

TEST_F(QtFormTest, DelayRunsTheTickHandlersOfTimer1)
{
    auto* timer1 = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    int ticks = 0;
    // Starts at a value no depth can have, so a handler that never ran is not mistaken for one
    // that ran at depth 0.
    int depth_in_handler = -1;
    form.set_timer1_handler([&] {
        ++ticks;
        depth_in_handler = form.command_depth();
    });
    form.set_timer1_enabled(true);
    EXPECT_TRUE(timer1->isActive());
    EXPECT_EQ(timer1->interval(), 1000);
    // Stops at the first tick. Up to 400 rounds of ten 1 ms ticks give the one-second timer about
    // four seconds or more, enough for a slow machine without hanging if it never fires.
    for (int round = 0; round < 400 && ticks == 0; ++round) {
        form.delay(10);
    }
    EXPECT_GE(ticks, 1);
    // The delay is called outside any command, where the depth is 0, so the tick's own command
    // makes it 1.
    EXPECT_EQ(depth_in_handler, 1) << "the tick runs as a command of its own";
    form.set_timer1_enabled(false);
    EXPECT_FALSE(timer1->isActive());
}

// The three ways the user asks to end the program.
enum class QuitWay {
    Request,
    QuitButton,
    CloseButton,
};

std::string name_of(QuitWay way)
{
    switch (way) {
    case QuitWay::Request:
        return "request_quit";
    case QuitWay::QuitButton:
        return "Quit button";
    case QuitWay::CloseButton:
        return "window close";
    }
    // Reached only for a value outside the enumeration; the switch returns for each of its three
    // members.
    return {};
}

// Joins the fixture with a parameter, so each test below runs once for each way of quitting and
// must give the same result.
class QuitTest : public QtFormTest, public testing::WithParamInterface<QuitWay>
{
protected:
    void quit_now()
    {
        switch (GetParam()) {
        case QuitWay::Request:
            form.request_quit();
            break;
        case QuitWay::QuitButton:
            button(qf::controls::Quit)->click();
            break;
        case QuitWay::CloseButton:
            window.close();
            break;
        }
    }
};

TEST_P(QuitTest, NothingRunningEndsAtOnce)
{
    show_window();
    quit_now();
    // With no command to unwind, the quit action has already run when the request returns; no
    // event loop is needed in between.
    EXPECT_EQ(quit_calls, 1);
    EXPECT_TRUE(window.isHidden());
    EXPECT_TRUE(form.quit_requested());
    form.request_quit();
    EXPECT_EQ(quit_calls, 1) << "the program ends once";
}

TEST_P(QuitTest, RunningCommandUnwindsOutOfItsDelay)
{
    show_window();
    bool unwound = false;
    bool went_on = false;
    form.set_command_handler(qf::controls::BuildPages, [&] {
        OnUnwind guard([&] { unwound = true; });
        form.lock_all_buttons();
        // Locking also disables Quit, and `click` does nothing on a disabled button. Without this
        // line the Quit button case would never ask to end.
        form.set_enabled(qf::controls::Quit, true);
        form.delay(10000);
        went_on = true;
    });
    // Queued before the click because the click does not return until the command is over. The
    // references it captures stay valid since it fires inside the command's delay.
    after(50, [&] {
        EXPECT_EQ(quit_calls, 0) << "nothing ends while the command is inside its wait";
        quit_now();
        EXPECT_EQ(quit_calls, 0);
        EXPECT_FALSE(window.isHidden());
    });

    QElapsedTimer clock;
    clock.start();
    button(qf::controls::BuildPages)->click();

    // A wide margin: the request comes after about 50 ms, while a wait that ran to its end would
    // take ten seconds or more.
    EXPECT_LT(clock.elapsed(), 5000) << "the 10 s wait was cut short";
    EXPECT_TRUE(unwound);
    EXPECT_FALSE(went_on);
    EXPECT_EQ(quit_calls, 1);
    EXPECT_TRUE(window.isHidden());
    EXPECT_EQ(form.command_depth(), 0);
}

// Googletest builds test names from these strings and does not accept spaces in them, so "window
// close" becomes "windowclose" and "request_quit" becomes "requestquit".
INSTANTIATE_TEST_SUITE_P(Ways, QuitTest, testing::Values(QuitWay::Request, QuitWay::QuitButton, QuitWay::CloseButton),
                         [](const testing::TestParamInfo<QuitWay>& way) {
                             std::string name = name_of(way.param);
                             std::erase(name, ' ');
                             std::erase(name, '_');
                             return name;
                         });

TEST_F(QtFormTest, QuitDuringANestedCommandUnwindsBothOnce)
{
    std::vector<std::string> events;
    // Takes the place of the fixture's quit action, so it has to keep the count itself as well as
    // record its place in the order of events.
    form.set_quit_action([&] {
        ++quit_calls;
        events.push_back("quit");
    });
    form.set_command_handler(qf::controls::BuildPages, [&] {
        OnUnwind guard([&] { events.push_back("build unwound"); });
        form.delay(10000);
        events.push_back("build went on");
    });
    form.set_command_handler(qf::controls::StopBuild, [&] {
        OnUnwind guard([&] { events.push_back("stop unwound"); });
        // The flag is set before the wait, and the unwinding leaves it set, as checked at the end.
        form.flags().stop_requested = true;
        events.push_back("stop at depth " + std::to_string(form.command_depth()));
        form.delay(10000);
        events.push_back("stop went on");
    });
    // The timers nest the commands: at 20 ms StopBuild starts inside BuildPages' delay, and at 60
    // ms the request arrives inside StopBuild's own delay, with both commands on the stack.
    after(20, [&] { button(qf::controls::StopBuild)->click(); });
    after(60, [&] { form.request_quit(); });

    button(qf::controls::BuildPages)->click();

    // The program ends only once the outermost command is out.
    const std::vector<std::string> expected = {"stop at depth 2", "stop unwound", "build unwound", "quit"};
    EXPECT_EQ(events, expected);
    EXPECT_TRUE(form.flags().stop_requested);
    EXPECT_EQ(quit_calls, 1);
    EXPECT_EQ(form.command_depth(), 0);
}

TEST_F(QtFormTest, QuitWhileAMessageBoxIsOpenClosesItAndUnwinds)
{
    for (const bool yes_no : {false, true}) {
        SCOPED_TRACE(yes_no ? "Yes/No" : "OK");
        // Each round needs its own window and form, since a form ends the program only once.
        qf::MainWindow own_window(QStringLiteral("1.0.48"));
        qf::QtForm own_form(own_window, 1);
        int own_quits = 0;
        own_form.set_quit_action([&own_quits] { ++own_quits; });
        own_window.show();

        bool unwound = false;
        bool went_on = false;
        // Becomes null by itself when the box is destroyed, so it can be looked at after the box
        // is gone.
        QPointer<QMessageBox> seen;
        own_form.run_command([&] {
            // Started before the box opens, because the call that opens it blocks. The timer then
            // fires in the box's own event loop.
            QTimer::singleShot(50, &own_window, [&] {
                seen = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                EXPECT_FALSE(seen.isNull()) << "a real box is open";
                if (seen) {
                    EXPECT_EQ(seen->windowTitle(), QStringLiteral("Quillforge"));
                    EXPECT_EQ(seen->text(), QStringLiteral("Waiting for the user"));
                }
                own_form.request_quit();
            });
            OnUnwind guard([&] { unwound = true; });
            if (yes_no) {
                own_form.ask_yes_no("Waiting for the user");
            } else {
                own_form.message_box("Waiting for the user");
            }
            went_on = true;
        });

        EXPECT_TRUE(unwound);
        EXPECT_FALSE(went_on);
        EXPECT_EQ(own_quits, 1);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        // Whether the box was destroyed or only hidden does not matter, as long as the user no
        // longer sees it.
        EXPECT_TRUE(seen.isNull() || !seen->isVisible());
    }
}

TEST_F(QtFormTest, RealMessageBoxesHaveTheTitleAndTheirButtons)
{
    struct Row
    {
        bool yes_no;
        QMessageBox::StandardButton press;
        bool answer;
    };
    const std::vector<Row> rows = {
        {false, QMessageBox::Ok, false},
        {true, QMessageBox::Yes, true},
        {true, QMessageBox::No, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.press);
        QList<QMessageBox::StandardButton> offered;
        QString title;
        // Plays the user: it runs while the box is waiting, notes what the box offers and then
        // presses a button. Without that press the call below would not come back.
        after(30, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box == nullptr) {
                ADD_FAILURE() << "no box open";
                return;
            }
            title = box->windowTitle();
            for (QAbstractButton* choice : box->buttons()) {
                offered.append(box->standardButton(choice));
            }
            box->button(row.press)->click();
        });
        bool answer = false;
        if (row.yes_no) {
            answer = form.ask_yes_no("Is the post id right?");
        } else {
            form.message_box("The run has finished.");
        }
        EXPECT_EQ(answer, row.answer);
        EXPECT_EQ(title, QStringLiteral("Quillforge"));
        // The order of the buttons in a box depends on the platform, so both lists are sorted
        // before they are compared.
        std::sort(offered.begin(), offered.end());
        QList<QMessageBox::StandardButton> expected =
            row.yes_no ? QList<QMessageBox::StandardButton>{QMessageBox::Yes, QMessageBox::No}
                       : QList<QMessageBox::StandardButton>{QMessageBox::Ok};
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(offered, expected);
    }
    EXPECT_EQ(quit_calls, 0);
}

TEST_F(QtFormTest, DialogAnswererStandsInForTheBoxes)
{
    std::vector<std::pair<std::string, bool>> asked;
    bool next_answer = true;
    // The second argument tells a question from a plain message, so one function can stand in for
    // both kinds of box.
    form.set_dialog_answerer([&](const std::string& text, bool yes_no) {
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no box is shown";
        asked.emplace_back(text, yes_no);
        return next_answer;
    });

    form.message_box("Done.");
    EXPECT_TRUE(form.ask_yes_no("Post id 250 ok?"));
    next_answer = false;
    EXPECT_FALSE(form.ask_yes_no("Again?"));

    const std::vector<std::pair<std::string, bool>> expected = {
        {"Done.", false}, {"Post id 250 ok?", true}, {"Again?", true}};
    EXPECT_EQ(asked, expected);

    // Quit asked for while the question is open still unwinds the command.
    bool went_on = false;
    form.set_dialog_answerer([&](const std::string&, bool) {
        form.request_quit();
        return true;
    });
    // Run as a command so that there is something to unwind. The answerer returns true, yet the
    // request to quit wins and the question never returns to its caller.
    form.run_command([&] {
        form.ask_yes_no("Quit now?");
        went_on = true;
    });
    EXPECT_FALSE(went_on);
    EXPECT_EQ(quit_calls, 1);
}

TEST_F(QtFormTest, CommandHandlersReplaceEachOtherAndKeepErrorsInside)
{
    int builds = 0;
    form.set_command_handler(qf::controls::BuildPages, [&] { ++builds; });
    form.set_command_handler(qf::controls::BuildPages, [&] { builds += 10; });
    button(qf::controls::BuildPages)->click();
    // 10 and not 11: the second handler replaced the first instead of being added to it.
    EXPECT_EQ(builds, 10) << "only the last handler runs";

    // Quit rewired by the program's root no longer ends the program by itself.
    int quits_seen = 0;
    form.set_command_handler(qf::controls::Quit, [&] { ++quits_seen; });
    button(qf::controls::Quit)->click();
    EXPECT_EQ(quits_seen, 1);
    EXPECT_EQ(quit_calls, 0);

    // An error that a handler lets out stays on this side of the event loop.
    form.set_command_handler(qf::controls::TestChatApi, [] { throw std::runtime_error("no reply"); });
    // The exception is caught before it can pass through Qt's signal handling, which does not
    // support that, and the depth is back at 0, so later commands start cleanly.
    EXPECT_NO_THROW(button(qf::controls::TestChatApi)->click());
    EXPECT_EQ(form.command_depth(), 0);

    // An unknown name and the name of a text box are both ignored: nothing is connected, nothing
    // throws and the count stays at 10.
    form.set_command_handler(qf::controls::CommandButton{"Command99"}, [&] { ++builds; });
    form.set_command_handler(qf::controls::CommandButton{qf::controls::PagesToBuild.name}, [&] { ++builds; });
    EXPECT_EQ(builds, 10);
}

TEST_F(QtFormTest, ContinueTurnsGreenAndBack)
{
    show_window();
    auto* go_on = button(qf::controls::Continue);
    // Another button serves as the reference, so the test does not depend on the colours of the
    // platform's theme.
    const QColor system_colour = button(qf::controls::StopBuild)->palette().color(QPalette::Button);

    // Sampled left of the caption, where only the button's face is drawn.
    auto face = [go_on] {
        // Taken from the drawn picture, because a style may ignore the palette: a right palette
        // entry alone does not prove that the user sees green.
        const QImage picture = go_on->grab().toImage();
        return picture.pixelColor(6, picture.height() / 2);
    };

    form.set_continue_highlight(true);
    EXPECT_EQ(go_on->palette().color(QPalette::Button), QColor(0, 255, 0));
    const QColor green = face();
    // The style may shade the button's face, so the checks ask for clearly more green than red and
    // blue and not for the exact colour.
    EXPECT_GT(green.green(), 200);
    EXPECT_GT(green.green() - green.red(), 100);
    EXPECT_GT(green.green() - green.blue(), 100);

    form.set_continue_highlight(false);
    EXPECT_EQ(go_on->palette().color(QPalette::Button), system_colour);
    const QColor plain = face();
    EXPECT_LT(plain.green() - plain.red(), 30) << "no longer green";
}

} // namespace
