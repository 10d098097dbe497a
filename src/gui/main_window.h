#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string_view>
#include <vector>

class QAction;
class QCloseEvent;
class QListWidget;
class QTreeWidget;
class QMenuBar;
class QShowEvent;

namespace qf {

// One page of a run's list of built pages.
struct BuiltPageRow
{
    int page = 0;
    QString title;
    long long post_id = 0;
    bool well_formed = true;
    QString publishing;       // "scheduled <slot>", "published", "unpublished", or "" when not published
    QString claims;           // "3 to check", "checked", "none", or "" when the page's texts were not checked
    bool claims_held = false; // claims to check: the page waits as a draft
};

// The object name of the widget behind a control handle (core/ports/controls.h): the control's name.
template <class Handle> QString object_name(Handle control)
{
    return QString::fromUtf8(control.name.data(), static_cast<qsizetype>(control.name.size()));
}

// The program's one working window, form1. Its left half hosts the embedded browser (picWV), its right
// half the activity log, the run commands with their counters, the options and the chat prompts. Every
// control carries its object name (Text25, Command5, List1, ...), which is how the form adapter and the
// tests find it; at construction every control holds its default.
class MainWindow : public QWidget
{
    Q_OBJECT

public:
    // Builds the window hidden, with the caption "Quillforge -- Ver: " followed by `version`.
    explicit MainWindow(const QString& version, QWidget* parent = nullptr);

    // The picture box picWV that the browser view goes into. It has a zero-margin layout, so a view added
    // to it fills it; the prompt and reply panes (Text27, Text26) stay stacked above it.
    QWidget* browser_host() const { return m_browser_host; }

    // What closing the window with its close button does. Without a handler the window simply closes;
    // with one the close is refused and the handler decides (Quit must first unwind a running command).
    void set_close_handler(std::function<void()> handler) { m_close_handler = std::move(handler); }

    // Adds a command to the menu bar above the frames: under the menu `menu` (made on first use; menus
    // stand in the order of their first use), captioned `caption`, calling `handler` when chosen.
    QAction* add_menu_command(const QString& menu, const QString& caption, std::function<void()> handler);

    // Size in pixels of the area below the menu bar at the window's default size, which is also its smallest. The
    // window measures 15228 x 9204 twips (15 twips a pixel) with its title bar and borders; the inside keeps the whole
    // width, which the frames need, and the height less a title bar and border (570 twips), so no empty band shows
    // below the frames. Made larger, the browser pane takes the extra width and height and the log the extra
    // height; the other frames keep their size and move with the right and bottom edges.
    static constexpr int Width = 1015;
    static constexpr int Height = 576;

    // The role of a log line's item holding the whole line, where the shown text differs from it (line breaks
    // shown as marks, a very long line cut). Copying a line copies this.
    static constexpr int LogLineRole = 0x0101; // Qt::UserRole + 1

    // Shows the pages a run built beside the log ("builtPages"): page, post id and title, a mark on a page
    // whose import file is not well-formed, a Preview for the chosen page (also by a double click), a button
    // that opens the run's folder and one that closes the list; the log keeps the rest of its frame.
    // `mark_checked` is called with the page chosen when the user marks its claims checked.
    void show_built_pages(const std::vector<BuiltPageRow>& rows, std::function<void(int page)> preview,
                          std::function<void()> open_folder, std::function<void(int page)> mark_checked = {});
    void hide_built_pages();

    // The whole text of log line `row` of `list`, as it was logged.
    static QString log_line(const QListWidget& list, int row);

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void build_controls();
    void build_log_commands();
    void centre_on_screen();
    void fit_to_content();
    void follow_content_size();
    void build_pages_list();
    void place_built_pages();

    // A control whose place follows the size of the content area: how much of the extra width and height
    // moves it (x, y) and how much grows it (width, height), each 0 or 1.
    struct Stretch
    {
        QWidget* widget;
        QRect base;
        int move_x, move_y, grow_width, grow_height;
    };
    std::vector<Stretch> m_stretches;

    QWidget* m_built_pages = nullptr;
    QTreeWidget* m_built_list = nullptr;
    std::function<void(int)> m_preview;
    std::function<void(int)> m_mark_checked;
    std::function<void()> m_open_folder;

    QWidget* m_browser_host = nullptr;
    QMenuBar* m_menu_bar = nullptr;
    // Holds the frames, below the menu bar: the control table's places are inside it.
    QWidget* m_content = nullptr;
    std::function<void()> m_close_handler;
    bool m_placed = false;
};

} // namespace qf
