/*
 * Builds a small fixed-size window from one frame and one label, then centres it whenever it gets
 * a show event. Placement waits until then because it needs the screen and the outer size with the
 * title bar.
 */
#include "gui/upgrade_window.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QScreen>

#include <algorithm>

namespace qf {

namespace {

QFont make_font(const char* family, double points)
{
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(points);
    font.setBold(true);
    return font;
}

} // namespace

UpgradeWindow::UpgradeWindow(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Quillforge"));
    // CustomizeWindowHint drops the default title bar buttons, and only the title is asked back,
    // so there is no close button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFixedSize(Width, Height);

    auto* frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setFrameShape(QFrame::Box);
    frame->setFont(make_font("Small Fonts", 6.6));
    frame->setGeometry(0, 0, Width, Height);

    auto* label = new QLabel(QStringLiteral("Upgrading to next version, please wait."), frame);
    label->setObjectName(QStringLiteral("Label1"));
    label->setFont(make_font("Arial", 7.2));
    // Twips to pixels in whole numbers: 480 / 15 is 32, and 350 / 15 is cut to 23.
    label->move(480 / 15, 350 / 15);
    // Comes after the font is set, since the size is worked out from the text in that font.
    label->adjustSize();
}

void UpgradeWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (const QScreen* target = screen()) {
        const QRect area = target->availableGeometry();
        const QSize outer = frameGeometry().size();
        // With an area 1920 wide from 0 and an outer width of 245, x is 837. The max keeps the top
        // left corner visible when the window is larger than the area.
        move(std::max(area.left(), area.left() + (area.width() - outer.width()) / 2),
             std::max(area.top(), area.top() + (area.height() - outer.height()) / 2));
    }
}

} // namespace qf
