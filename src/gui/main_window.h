#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <string_view>

class QAction;
class QCloseEvent;
class QMenuBar;
class QShowEvent;

namespace qf {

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

    // Size in pixels of the area below the menu bar, fixed. The window measures 15228 x 9204 twips (15 twips a pixel)
    // with its title bar and borders; the inside keeps the whole width, which the frames need, and the height less a
    // title bar and border (570 twips), so no empty band shows below the frames.
    static constexpr int Width = 1015;
    static constexpr int Height = 576;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build_controls();
    void centre_on_screen();

    QWidget* m_browser_host = nullptr;
    QMenuBar* m_menu_bar = nullptr;
    // Holds the frames, below the menu bar: the control table's places are inside it.
    QWidget* m_content = nullptr;
    std::function<void()> m_close_handler;
    bool m_placed = false;
};

} // namespace qf
