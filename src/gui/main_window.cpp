#include "gui/main_window.h"

#include "gui/control_table.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QShowEvent>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace qf {

namespace {

using namespace window_table;

constexpr int LogLinesInView = 5;

// Gives every log line the same fixed height, and no width of its own: each line is as wide as the list and
// ends in "..." when it is longer, so the list never needs a horizontal scroll bar, which would cover its
// newest line.
class LogLineDelegate : public QStyledItemDelegate
{
public:
    LogLineDelegate(int height, QObject* parent) : QStyledItemDelegate(parent), m_height(height) {}

    QSize sizeHint(const QStyleOptionViewItem& /*option*/, const QModelIndex& /*index*/) const override
    {
        return {1, m_height};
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
    // A sizeable border with minimize and maximize; the default size is also the smallest.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setFont(make_font("Arial", 9, false));
    m_menu_bar = new QMenuBar(this);
    m_menu_bar->setObjectName(QStringLiteral("menuBar"));
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("content"));
    m_content->setMinimumSize(Width, Height);
    m_content->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(m_menu_bar);
    layout->addWidget(m_content);

    build_controls();
    build_log_commands();
    build_pages_list();
    fit_to_content();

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

    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideRight);

    // The run's progress, in the free place left of Report Bug; shown only while a run goes, so the window at
    // rest looks as it always has.
    auto* progress = new QProgressBar(findChild<QWidget*>(QStringLiteral("Frame3")));
    progress->setObjectName(QStringLiteral("runProgress"));
    progress->setFont(frame_font);
    progress->setRange(0, 1000);
    progress->setTextVisible(true);
    progress->setAlignment(Qt::AlignCenter);
    progress->setGeometry(px(60), px(600), px(1260), px(312));
    progress->hide();

    findChild<QLineEdit*>(object_name(controls::ApiKey))->setEchoMode(QLineEdit::Password);

    // A prompt or an address longer than its box shows whole when pointed at. The API key's box (in Controls)
    // has none: the key is never shown.
    for (const char* frame : {"Frame4", "Frame5"}) {
        for (QLineEdit* box : findChild<QWidget*>(QString::fromLatin1(frame))->findChildren<QLineEdit*>()) {
            box->setToolTip(box->text());
            connect(box, &QLineEdit::textChanged, box, [box](const QString& text) { box->setToolTip(text); });
        }
    }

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

    // The browser pane takes the extra width and height, the log the extra height; the other frames move
    // with the right and bottom edges.
    struct Follow
    {
        std::string_view name;
        int move_x, move_y, grow_width, grow_height;
    };
    constexpr std::array<Follow, 13> Follows{{
        {"Frame2", 0, 0, 1, 1},
        {"picWV", 0, 0, 1, 1},
        {controls::PromptPane.name, 0, 0, 1, 0},
        {controls::ReplyPane.name, 0, 0, 1, 1},
        {"Frame1", 1, 0, 0, 1},
        {controls::ActivityLog.name, 0, 0, 0, 1},
        {"Frame3", 1, 1, 0, 0},
        {"Frame5", 1, 1, 0, 0},
        {"Frame4", 1, 1, 0, 0},
        // The work controls placed beyond the window's right edge stay beyond it.
        {"Picture1", 1, 0, 0, 0},
        {"Picture2", 1, 0, 0, 0},
        {controls::PageText.name, 1, 0, 0, 0},
        {controls::Resize.name, 1, 0, 0, 0},
    }};
    for (const Follow& follow : Follows) {
        auto* widget =
            findChild<QWidget*>(QString::fromLatin1(follow.name.data(), static_cast<qsizetype>(follow.name.size())));
        Q_ASSERT(widget);
        m_stretches.push_back(
            {widget, widget->geometry(), follow.move_x, follow.move_y, follow.grow_width, follow.grow_height});
    }
}

void MainWindow::build_log_commands()
{
    auto* list = findChild<QListWidget*>(object_name(controls::ActivityLog));
    const auto copy_line = [list] {
        if (list->currentRow() >= 0) {
            QApplication::clipboard()->setText(log_line(*list, list->currentRow()));
        }
    };
    connect(list, &QListWidget::itemDoubleClicked, list, [copy_line](QListWidgetItem*) { copy_line(); });
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto* copy = new QAction(QStringLiteral("Copy line"), list);
    connect(copy, &QAction::triggered, list, copy_line);
    auto* copy_all = new QAction(QStringLiteral("Copy all lines"), list);
    connect(copy_all, &QAction::triggered, list, [list] {
        QStringList lines;
        for (int row = 0; row < list->count(); ++row) {
            lines << log_line(*list, row);
        }
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')));
    });
    list->addActions({copy, copy_all});
}

QString MainWindow::log_line(const QListWidget& list, int row)
{
    const QListWidgetItem* item = list.item(row);
    if (item == nullptr) {
        return {};
    }
    const QVariant whole = item->data(LogLineRole);
    return whole.isValid() ? whole.toString() : item->text();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_content && event->type() == QEvent::Resize) {
        follow_content_size();
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::build_pages_list()
{
    auto* frame = findChild<QWidget*>(QStringLiteral("Frame1"));
    m_built_pages = new QWidget(frame);
    m_built_pages->setObjectName(QStringLiteral("builtPages"));
    m_built_pages->setFont(make_font("Arial", 7.8, false));
    auto* layout = new QVBoxLayout(m_built_pages);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    m_built_list = new QTreeWidget(m_built_pages);
    m_built_list->setObjectName(QStringLiteral("builtPagesList"));
    m_built_list->setHeaderLabels({QStringLiteral("Page"), QStringLiteral("Post id"), QStringLiteral("Title"),
                                   QStringLiteral("Claims"), QStringLiteral("WordPress")});
    m_built_list->setRootIsDecorated(false);
    m_built_list->setUniformRowHeights(true);
    // The title takes the room the list has; the other columns are as wide as what they show.
    m_built_list->header()->setStretchLastSection(false);
    m_built_list->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_built_list->header()->setSectionResizeMode(2, QHeaderView::Stretch);
    m_built_list->setTextElideMode(Qt::ElideRight);
    layout->addWidget(m_built_list, 1);
    // Two rows of two: the panel is narrow, and a caption cut short ("k claims chec") names nothing.
    auto* buttons = new QGridLayout;
    buttons->setSpacing(4);
    int placed = 0;
    const auto add_button = [&](const char* name, const char* caption) {
        // Tool buttons, not command buttons: the form's lock is for its commands, and these only look.
        auto* button = new QToolButton(m_built_pages);
        button->setText(QString::fromLatin1(caption));
        button->setToolButtonStyle(Qt::ToolButtonTextOnly);
        button->setObjectName(QString::fromLatin1(name));
        button->setFont(make_font("Arial", 7.8, true));
        button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        buttons->addWidget(button, placed / 2, placed % 2);
        ++placed;
        return button;
    };
    QToolButton* preview = add_button("previewPage", "Preview");
    QToolButton* mark = add_button("markClaimsChecked", "Mark claims checked");
    mark->setToolTip(QStringLiteral("The chosen page's claims.txt has been read against its products: it may go "
                                    "live on WordPress as the settings say"));
    QToolButton* open = add_button("openRunFolder", "Open run folder");
    QToolButton* close = add_button("closeBuiltPages", "Close");
    layout->addLayout(buttons);
    const auto preview_current = [this] {
        const QTreeWidgetItem* item = m_built_list->currentItem();
        if (item != nullptr && m_preview) {
            m_preview(item->data(0, Qt::UserRole).toInt());
        }
    };
    connect(preview, &QToolButton::clicked, this, preview_current);
    connect(m_built_list, &QTreeWidget::itemDoubleClicked, this, preview_current);
    connect(mark, &QToolButton::clicked, this, [this] {
        const QTreeWidgetItem* item = m_built_list->currentItem();
        if (item != nullptr && m_mark_checked) {
            m_mark_checked(item->data(0, Qt::UserRole).toInt());
        }
    });
    connect(open, &QToolButton::clicked, this, [this] {
        if (m_open_folder) {
            m_open_folder();
        }
    });
    connect(close, &QToolButton::clicked, this, [this] { hide_built_pages(); });
    m_built_pages->hide();
}

void MainWindow::show_built_pages(const std::vector<BuiltPageRow>& rows, std::function<void(int page)> preview,
                                  std::function<void()> open_folder, std::function<void(int page)> mark_checked)
{
    const int current = m_built_list->currentItem() ? m_built_list->currentItem()->data(0, Qt::UserRole).toInt() : 0;
    m_preview = std::move(preview);
    m_mark_checked = std::move(mark_checked);
    m_open_folder = std::move(open_folder);
    m_built_list->clear();
    for (const BuiltPageRow& row : rows) {
        auto* item = new QTreeWidgetItem(m_built_list);
        item->setText(0, QString::number(row.page));
        item->setText(1, QString::number(row.post_id));
        item->setText(2, row.well_formed ? row.title : QStringLiteral("\u26A0 not well-formed: ") + row.title);
        item->setData(0, Qt::UserRole, row.page);
        item->setToolTip(2, item->text(2));
        item->setText(3, row.claims);
        if (row.claims_held) {
            item->setToolTip(3, QStringLiteral("Claims the products' facts do not bear out (claims.txt): the page "
                                               "waits as a draft until marked checked"));
            item->setForeground(3, QColor(176, 96, 0));
        }
        item->setText(4, row.publishing);
        if (!row.well_formed) {
            for (int column = 0; column < m_built_list->columnCount(); ++column) {
                item->setForeground(column, QColor(176, 0, 0));
            }
        }
    }
    if (m_built_list->topLevelItemCount() > 0) {
        // The page chosen before stays chosen when the list is shown again (after a mark, say).
        QTreeWidgetItem* chosen = m_built_list->topLevelItem(0);
        for (int k = 0; k < m_built_list->topLevelItemCount(); ++k) {
            if (m_built_list->topLevelItem(k)->data(0, Qt::UserRole).toInt() == current) {
                chosen = m_built_list->topLevelItem(k);
            }
        }
        m_built_list->setCurrentItem(chosen);
    }
    m_built_pages->show();
    place_built_pages();
}

void MainWindow::hide_built_pages()
{
    m_built_pages->hide();
    place_built_pages();
}

// The list of built pages takes the right half of the log's frame while it shows.
void MainWindow::place_built_pages()
{
    auto* list = findChild<QListWidget*>(object_name(controls::ActivityLog));
    const QRect log_place = std::find_if(m_stretches.begin(), m_stretches.end(), [list](const Stretch& stretch) {
                                return stretch.widget == list;
                            })->base;
    const int height = log_place.height() + std::max(0, m_content->height() - Height);
    if (m_built_pages->isHidden()) {
        list->setGeometry(log_place.x(), log_place.y(), log_place.width(), height);
        return;
    }
    const int half = log_place.width() / 2;
    list->setGeometry(log_place.x(), log_place.y(), half - 2, height);
    m_built_pages->setGeometry(log_place.x() + half + 2, log_place.y(), log_place.width() - half - 2, height);
}

void MainWindow::follow_content_size()
{
    const int extra_width = std::max(0, m_content->width() - Width);
    const int extra_height = std::max(0, m_content->height() - Height);
    for (const Stretch& stretch : m_stretches) {
        stretch.widget->setGeometry(stretch.base.x() + stretch.move_x * extra_width,
                                    stretch.base.y() + stretch.move_y * extra_height,
                                    stretch.base.width() + stretch.grow_width * extra_width,
                                    stretch.base.height() + stretch.grow_height * extra_height);
    }
    if (m_built_pages != nullptr) {
        place_built_pages();
    }
}

void MainWindow::fit_to_content()
{
    const QSize smallest(Width, Height + m_menu_bar->sizeHint().height());
    setMinimumSize(smallest);
    if (!m_placed) {
        resize(smallest); // not shown yet: the default size
    } else if (width() < smallest.width() || height() < smallest.height()) {
        resize(std::max(width(), smallest.width()), std::max(height(), smallest.height()));
    }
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
    fit_to_content();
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
