#include "gui/main_window.h"

#include "gui/control_table.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace qf {

namespace {

using namespace window_table;

constexpr int LogLinesInView = 5;

// Gives every log line the same fixed height.
class LogLineDelegate : public QStyledItemDelegate
{
public:
    LogLineDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), m_height};
    }

private:
    int m_height;
};

// A frame drawn the way the window was designed: an etched border whose top line runs through the middle
// of the caption, the caption a little in from the left. Qt's own group box puts the caption above the
// border, which would cross the controls placed just below the top edge.
class CaptionFrame : public QGroupBox
{
public:
    CaptionFrame(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        const QFontMetrics metrics(font());
        const QRect border = rect().adjusted(0, metrics.height() / 2, -1, -1);
        painter.setPen(palette().color(QPalette::Mid));
        painter.drawRect(border.adjusted(0, 0, -1, -1));
        painter.setPen(palette().color(QPalette::Light));
        painter.drawRect(border.adjusted(1, 1, 0, 0));
        if (!title().isEmpty()) {
            const QRect caption(CaptionIndent, 0, metrics.horizontalAdvance(title()) + 4, metrics.height());
            painter.fillRect(caption, palette().color(QPalette::Window));
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(caption, Qt::AlignCenter, title());
        }
    }

private:
    static constexpr int CaptionIndent = 6;
};

QFont make_font(const char* family, double points, bool bold)
{
    QFont font(QString::fromLatin1(family));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

} // namespace

MainWindow::MainWindow(const QString& version, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("form1"));
    setWindowTitle(QStringLiteral("Quillforge -- Ver: ") + version);
    // A fixed single border: a close button, but no minimize or maximize and no resizing.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(make_font("Arial", 9, false));
    m_menu_bar = new QMenuBar(this);
    m_menu_bar->setObjectName(QStringLiteral("menuBar"));
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    m_content->setFixedSize(Width, Height);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_menu_bar);
    layout->addWidget(m_content);

    build_controls();
    setFixedSize(Width, Height + m_menu_bar->sizeHint().height());

    // Drives the web chat's waits once a second; the chat starts and stops it.
    auto* timer1 = new QTimer(this);
    timer1->setObjectName(QStringLiteral("Timer1"));
    timer1->setInterval(1000);
}

void MainWindow::build_controls()
{
    const QFont frame_font = make_font("Small Fonts", 6.6, true);
    const QFont control_font = make_font("Arial", 7.8, true);
    const QFont list_font = make_font("Arial", 7.8, false);

    for (const Control& row : Controls) {
        QWidget* parent = m_content;
        if (!row.parent.empty()) {
            parent =
                findChild<QWidget*>(QString::fromLatin1(row.parent.data(), static_cast<qsizetype>(row.parent.size())));
            Q_ASSERT(parent);
        }
        const QString text = QString::fromLatin1(row.text);
        QWidget* widget = nullptr;
        switch (row.kind) {
        case Kind::Frame: {
            auto* frame = new CaptionFrame(text, parent);
            frame->setFont(frame_font);
            widget = frame;
            break;
        }
        case Kind::Label:
            widget = new QLabel(text, parent);
            widget->setFont(control_font);
            break;
        case Kind::TextBox: {
            auto* box = new QLineEdit(text, parent);
            box->setCursorPosition(0); // a long default shows its beginning
            widget = box;
            widget->setFont(control_font);
            break;
        }
        case Kind::MultiLineTextBox:
            widget = new QPlainTextEdit(text, parent);
            widget->setFont(control_font);
            break;
        case Kind::CheckBox:
            widget = new QCheckBox(text, parent);
            widget->setFont(control_font);
            break;
        case Kind::OptionButton:
            widget = new QRadioButton(text, parent);
            widget->setFont(control_font);
            break;
        case Kind::CommandButton:
            widget = new QPushButton(text, parent);
            widget->setFont(control_font);
            break;
        case Kind::ListBox:
            widget = new QListWidget(parent);
            widget->setFont(list_font);
            break;
        case Kind::PictureBox:
            widget = new QLabel(parent);
            widget->setFont(control_font);
            break;
        case Kind::BrowserHost: {
            // A plain area in the window's background colour; the browser view added to its layout fills it.
            widget = new QWidget(parent);
            widget->setAutoFillBackground(true);
            widget->setBackgroundRole(QPalette::Window);
            auto* layout = new QVBoxLayout(widget);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
            m_browser_host = widget;
            break;
        }
        }
        widget->setObjectName(QString::fromLatin1(row.name.data(), static_cast<qsizetype>(row.name.size())));
        if (row.width > 0 && row.height > 0) {
            widget->setGeometry(px(row.x), px(row.y), px(row.width), px(row.height));
        } else if (row.kind == Kind::CheckBox || row.kind == Kind::OptionButton) {
            // As wide as the caption, as high as the rows they sit in allow (the two chat options are 240
            // twips apart).
            widget->setGeometry(px(row.x), px(row.y), widget->sizeHint().width(), px(ToggleHeight));
        } else {
            widget->adjustSize();
            widget->move(px(row.x), px(row.y));
        }
    }

    // The prompt and reply panes of a completion call show only while the chat front uses them.
    findChild<QLineEdit*>(object_name(controls::PromptPane))->hide();
    findChild<QPlainTextEdit*>(object_name(controls::ReplyPane))->hide();

    auto* list = findChild<QListWidget*>(object_name(controls::ActivityLog));
    list->setSortingEnabled(false);
    // Every log line has the same height, and the log shows five whole lines: the activity log keeps the
    // newest line in view by putting the line four above it at the top.
    list->setUniformItemSizes(true);
    const int line_height = (list->height() - 2 * list->frameWidth()) / LogLinesInView;
    list->setItemDelegate(new LogLineDelegate(line_height, list));

    findChild<QLineEdit*>(object_name(controls::ApiKey))->setEchoMode(QLineEdit::Password);

    for (const controls::TextBox counter : GreyCounters) {
        auto* box = findChild<QLineEdit*>(object_name(counter));
        box->setReadOnly(true);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, QColor(224, 224, 224));
        box->setPalette(palette);
    }

    auto* use_chat = findChild<QCheckBox*>(object_name(controls::UseChatGpt));
    use_chat->setChecked(true);
    use_chat->setEnabled(false);
    findChild<QRadioButton*>(object_name(controls::ChatGptFree))->setChecked(true);
    findChild<QCheckBox*>(object_name(controls::LimitTitleFirstComma))->setChecked(true);
}

QAction* MainWindow::add_menu_command(const QString& menu, const QString& caption, std::function<void()> handler)
{
    QMenu* target = nullptr;
    for (QAction* action : m_menu_bar->actions()) {
        if (action->menu() != nullptr && action->menu()->title() == menu) {
            target = action->menu();
        }
    }
    if (target == nullptr) {
        target = m_menu_bar->addMenu(menu);
    }
    QAction* action = target->addAction(caption);
    connect(action, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
    if (const int needed = Height + m_menu_bar->sizeHint().height(); needed != height()) {
        setFixedSize(Width, needed);
    }
    return action;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (!m_close_handler) {
        QWidget::closeEvent(event);
        return;
    }
    // The handler hides the window itself once nothing is left to unwind.
    event->ignore();
    m_close_handler();
}

void MainWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_placed) {
        m_placed = true;
        centre_on_screen();
    }
}

void MainWindow::centre_on_screen()
{
    const QScreen* target = screen();
    if (target == nullptr) {
        return;
    }
    const QRect area = target->availableGeometry();
    const QSize outer = frameGeometry().size();
    // On a screen smaller than the window the title bar stays reachable: never above or left of the area.
    const int x = std::max(area.left(), area.left() + (area.width() - outer.width()) / 2);
    const int y = std::max(area.top(), area.top() + (area.height() - outer.height()) / 2);
    move(x, y);
}

} // namespace qf
