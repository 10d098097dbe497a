/*
 * Passes the start-up's calls on to a main window held by reference, which must outlive this
 * object. The upgrade window is built on the first request, then kept and shown again by later
 * ones.
 */
#include "gui/qt_startup_window.h"

#include "gui/main_window.h"
#include "gui/upgrade_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QString>

namespace qf {

QtStartupWindow::QtStartupWindow(MainWindow& window, std::function<Browser*()> make_browser)
    : m_window(window), m_make_browser(std::move(make_browser))
{
}

// Defined here, where UpgradeWindow is a complete type: the header only declares it, and
// unique_ptr needs the full type to delete it.
QtStartupWindow::~QtStartupWindow() = default;

void QtStartupWindow::show_main_window()
{
    m_window.show();
}

void QtStartupWindow::hide_main_window()
{
    m_window.hide();
}

void QtStartupWindow::set_caption(const std::string& caption)
{
    m_window.setWindowTitle(QString::fromStdString(caption));
}

Browser* QtStartupWindow::create_browser()
{
    // Calling an empty std::function would throw, so a missing callback gives null.
    return m_make_browser ? m_make_browser() : nullptr;
}

ScreenSize QtStartupWindow::screen_size() const
{
    const QScreen* target = m_window.screen();
    if (target == nullptr) {
        target = QGuiApplication::primaryScreen();
    }
    if (target == nullptr) {
        return {};
    }
    // Device pixels, as the display is set, not the scaled logical size.
    const QSize size = target->size() * target->devicePixelRatio();
    // A logical size of 1280 x 720 at ratio 1.5 gives 1920 x 1080.
    return {size.width(), size.height()};
}

void QtStartupWindow::show_upgrade_window()
{
    if (!m_upgrade) {
        m_upgrade = std::make_unique<UpgradeWindow>();
    }
    m_upgrade->show();
}

} // namespace qf
