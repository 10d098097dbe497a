#include "gui/main_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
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

// The layout is kept in twips, the unit the window was drawn in; 15 twips make one pixel.
constexpr int px(int twips)
{
    return (twips + 7) / 15;
}

enum class Kind {
    Frame,
    Label,
    TextBox,
    MultiLineTextBox,
    CheckBox,
    OptionButton,
    CommandButton,
    ListBox,
    PictureBox,
    BrowserHost,
};

// One control: its kind, name, parent (empty for the window itself), caption or default text, and
// place in twips from the top left of the parent. A width or height of 0 means "fit the text", which is
// how labels, check boxes and option buttons size themselves.
struct Control
{
    Kind kind;
    const char* name;
    const char* parent;
    const char* text;
    int x;
    int y;
    int width;
    int height;
};

// Single-line text boxes without a drawn height take the height of the boxes they line up with.
constexpr int BoxHeight = 264;
constexpr int ToggleHeight = 240;

// The eleven prompt rows of "ChatGPT Commands to build page" sit 300 twips apart; their boxes share one
// left edge and end at 6852, like the API key box above them.
constexpr int PromptRow0 = 240;
constexpr int PromptStep = 300;
constexpr int PromptBoxX = 1680;
constexpr int PromptBoxRight = 6852;
constexpr int LabelDrop = 36; // labels sit a little lower than their box, so the texts share a baseline

constexpr int row_y(int row)
{
    return PromptRow0 + row * PromptStep;
}

// Creation order is stacking order: a later sibling is drawn over an earlier one, so the prompt panes come
// after picWV (they show over the browser) and Check8 after Frame6 (its box reaches down to the frame's edge).
constexpr std::array Controls{
    // The browser half and its two panes.
    Control{Kind::Frame, "Frame2", "", "", 0, 0, 8232, 8592},
    Control{Kind::BrowserHost, "picWV", "Frame2", "", 60, 120, 8112, 8412},
    Control{Kind::TextBox, "Text27", "Frame2", "", 0, 0, 8112, 504},
    Control{Kind::MultiLineTextBox, "Text26", "Frame2", "", 0, 480, 8112, 7944},

    // The activity log.
    Control{Kind::Frame, "Frame1", "", "", 8280, 0, 6912, 1521},
    Control{Kind::ListBox, "List1", "Frame1", "", 60, 140, 6792, 1200},

    // Run commands, chat back-end, counters and the API key.
    Control{Kind::Frame, "Frame3", "", "Controls", 8280, 1495, 6912, 1573},
    Control{Kind::CommandButton, "Command2", "Frame3", "Build Pages", 60, 240, 1212, 312},
    Control{Kind::CommandButton, "Command9", "Frame3", "Continue", 1380, 220, 972, 312},
    Control{Kind::CommandButton, "Command5", "Frame3", "Stop Build", 2460, 220, 972, 312},
    Control{Kind::CommandButton, "Command12", "Frame3", "Test Chat API", 3540, 220, 1632, 312},
    Control{Kind::Frame, "Frame6", "Frame3", "", 5280, 300, 1572, 612},
    Control{Kind::OptionButton, "Option1", "Frame6", "ChatGPT API", 60, 120, 0, 0},
    Control{Kind::OptionButton, "Option2", "Frame6", "ChatGPT Free", 60, 360, 0, 0},
    Control{Kind::CheckBox, "Check8", "Frame3", "Use ChatGPT", 5340, 140, 0, 0},
    Control{Kind::CommandButton, "Command7", "Frame3", "Report Bug", 1380, 600, 1032, 312},
    Control{Kind::CommandButton, "Command11", "Frame3", "Help / HowTo", 2520, 600, 1152, 312},
    Control{Kind::CommandButton, "Command3", "Frame3", "Quit", 3780, 600, 792, 312},
    Control{Kind::TextBox, "Text50", "Frame3", "0", 4740, 600, 432, BoxHeight},
    Control{Kind::Label, "Label2", "Frame3", "No of pages to build:", 120, 996, 0, 0},
    Control{Kind::TextBox, "Text5", "Frame3", "0", 1800, 960, 312, BoxHeight},
    Control{Kind::Label, "Label26", "Frame3", "of", 2148, 996, 0, 0},
    Control{Kind::TextBox, "Text4", "Frame3", "1", 2400, 960, 492, BoxHeight},
    Control{Kind::Label, "Label24", "Frame3", "Product link:", 3300, 996, 0, 0},
    Control{Kind::TextBox, "Text23", "Frame3", "0", 4380, 960, 264, BoxHeight},
    Control{Kind::Label, "Label25", "Frame3", "of", 4680, 996, 0, 0},
    Control{Kind::TextBox, "Text24", "Frame3", "5", 4920, 960, 372, BoxHeight},
    Control{Kind::CheckBox, "Check1", "Frame3", "Continue build", 5340, 990, 0, 0},
    Control{Kind::Label, "Label30", "Frame3", "ChatGPT API Key:", 120, 1300, 0, 0},
    Control{Kind::TextBox, "Text29", "Frame3", "", 1680, 1260, 5172, BoxHeight},

    // Options.
    Control{Kind::Frame, "Frame5", "", "Options", 8280, 3060, 6912, 1992},
    Control{Kind::Label, "Label13", "Frame5", "Sml Img Height:", 120, 216, 0, 0},
    Control{Kind::TextBox, "Text2", "Frame5", "135", 1500, 180, 612, BoxHeight},
    Control{Kind::Label, "Label27", "Frame5", "Post ID start:", 5160, 216, 0, 0},
    Control{Kind::TextBox, "Text6", "Frame5", "250", 6240, 180, 612, BoxHeight},
    Control{Kind::Label, "Label1", "Frame5", "Big Img Height:", 120, 528, 0, 0},
    Control{Kind::TextBox, "Text3", "Frame5", "300", 1500, 480, 612, BoxHeight},
    Control{Kind::CheckBox, "Check2", "Frame5", "Get Links Only", 2580, 500, 0, 0},
    Control{Kind::TextBox, "Text32", "Frame5", "10", 4020, 480, 492, BoxHeight},
    Control{Kind::CommandButton, "Command23", "Frame5", "Save Prefs", 4560, 480, 1092, 255},
    Control{Kind::CommandButton, "Command4", "Frame5", "Reset Prefs", 5760, 480, 1092, 252},
    Control{Kind::Label, "Label4", "Frame5", "Website Images Folder:", 120, 816, 0, 0},
    Control{Kind::TextBox, "Text37", "Frame5", "https://www.example.com/wp-content/uploads/2024/04/", 2160, 780, 4692,
            BoxHeight},
    Control{Kind::Label, "Label31", "Frame5", "Website Domain:", 120, 1116, 0, 0},
    Control{Kind::TextBox, "Text30", "Frame5", "https://www.example.com", 1680, 1080, 2892, BoxHeight},
    Control{Kind::CheckBox, "Check3", "Frame5", "Limit Title first comma", 4740, 1120, 0, 0},
    Control{Kind::Label, "Label6", "Frame5", "Amazon Country:", 120, 1430, 0, 0},
    Control{Kind::TextBox, "Text7", "Frame5", "www.amazon.com", 1680, 1380, 1332, BoxHeight},
    Control{Kind::Label, "Label23", "Frame5", "General Subject:", 3120, 1428, 0, 0},
    Control{Kind::TextBox, "Text22", "Frame5", "Bluetooth Headphones", 4620, 1380, 2232, BoxHeight},
    Control{Kind::Label, "Label5", "Frame5", "Amazon Start URL:", 120, 1740, 0, 0},
    Control{Kind::TextBox, "Text25", "Frame5",
            "https://www.amazon.com/Best-Sellers-Portable-Bluetooth-Speakers/zgbs/electronics/16700224031", 1740, 1680,
            5112, BoxHeight},

    // The chat prompts. Every default ends in one blank: the build appends the subject or the product's
    // name to it directly.
    Control{Kind::Frame, "Frame4", "", "ChatGPT Commands to build page", 8280, 5040, 6912, 3552},
    Control{Kind::Label, "Label7", "Frame4", "H1-title=", 120, row_y(0) + LabelDrop, 0, 0},
    Control{Kind::TextBox, "Text8", "Frame4", "write a 4 to 6 word variation on best ", PromptBoxX, row_y(0),
            PromptBoxRight - PromptBoxX, BoxHeight},
    Control{Kind::Label, "Label8", "Frame4", "H1-paragraph=", 120, row_y(1) + LabelDrop, 0, 0},
    Control{Kind::TextBox, "Text9", "Frame4", "write 2 paragraphs about ", PromptBoxX, row_y(1),
            PromptBoxRight - PromptBoxX, BoxHeight},
    Control{Kind::Label, "Label9", "Frame4", "H-2-title.=", 120, row_y(2) + LabelDrop, 0, 0},
    Control{Kind::TextBox, "Text10", "Frame4", "write a title about what to look for in ", PromptBoxX, row_y(2),
            PromptBoxRight - PromptBoxX, BoxHeight},
    Control{Kind::Label, "Label10", "Frame4", "paragraph-1=", 120, row_y(3) + LabelDrop, 0, 0},
    Control{Kind::TextBox, "Text11", "Frame4", "write a paragraph about what to look for in ", PromptBoxX, row_y(3),
            PromptBoxRight - PromptBoxX, BoxHeight},
    Control{Kind::Label, "Label11", "Frame4", "H-3-title.=", 120, row_y(4) + LabelDrop, 0, 0},
    Control{Kind::TextBox, "Text12", "Frame4", "write a title about how we test ", PromptBoxX, row_y(4),
            PromptBoxRight - PromptBoxX, BoxHeight},
    Control{Kind::Label, "Label12", "Frame4", "paragraph-2=", 120, row_y(5) + LabelDrop, 0, 0},
    Control{Kind::TextBox, "Text13", "Frame4", "write a paragraph about how we test ", PromptBoxX, row_y(5),
            PromptBoxRight - PromptBoxX, BoxHeight},
    Control{Kind::Label, "Label14", "Frame4", "misc-summary=", 120, row_y(6) + LabelDrop, 0, 0},
    Control{Kind::TextBox, "Text14", "Frame4", "write 4 questions and answers about ", PromptBoxX, row_y(6),
            PromptBoxRight - PromptBoxX, BoxHeight},
    Control{Kind::Label, "Label15", "Frame4", "Product no:", 120, row_y(7) + LabelDrop, 0, 0},
    Control{Kind::TextBox, "Text21", "Frame4", "0", PromptBoxX, row_y(7), 372, BoxHeight},
    Control{Kind::Label, "Label16", "Frame4", "of", 2112, row_y(7) + LabelDrop, 0, 0},
    Control{Kind::TextBox, "Text20", "Frame4", "5", 2340, row_y(7), 372, BoxHeight},
    Control{Kind::TextBox, "Text1", "Frame4", "Check price here", 2820, row_y(7), PromptBoxRight - 2820, BoxHeight},
    Control{Kind::Label, "Label17", "Frame4", "product-*-summary", 120, row_y(8) + LabelDrop, 0, 0},
    Control{Kind::TextBox, "Text15", "Frame4", "write me a 2 paragraph review about ", PromptBoxX, row_y(8),
            PromptBoxRight - PromptBoxX, BoxHeight},
    Control{Kind::Label, "Label18", "Frame4", "product-*-make", 120, row_y(9) + LabelDrop, 0, 0},
    Control{Kind::TextBox, "Text16", "Frame4", "write a shortened title for ", PromptBoxX, row_y(9),
            PromptBoxRight - PromptBoxX, BoxHeight},
    Control{Kind::Label, "Label19", "Frame4", "Best-summary-*", 120, row_y(10) + LabelDrop, 0, 0},
    Control{Kind::TextBox, "Text17", "Frame4", "write a 4 to 5 worded sentence on features about ", PromptBoxX,
            row_y(10), PromptBoxRight - PromptBoxX, BoxHeight},

    // Work controls right of the visible area: the picture measuring canvas, a spare picture box, the
    // holder of the page text under assembly, and a button without action.
    Control{Kind::PictureBox, "Picture1", "", "", 15720, 0, 1200, 1200},
    Control{Kind::PictureBox, "Picture2", "", "", 15720, 1500, 1200, 1200},
    Control{Kind::MultiLineTextBox, "rtb1", "", "", 15720, 3000, 4800, 2400},
    Control{Kind::CommandButton, "Command1", "", "Resize", 15720, 5700, 972, 312},
};

// Counters that only the running operations write.
constexpr std::array GreyCounters{"Text5", "Text23", "Text24", "Text21", "Text50"};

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
    setFixedSize(Width, Height);
    setFont(make_font("Arial", 9, false));

    build_controls();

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
        QWidget* parent = this;
        if (row.parent[0] != '\0') {
            parent = findChild<QWidget*>(QString::fromLatin1(row.parent));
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
        widget->setObjectName(QString::fromLatin1(row.name));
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
    findChild<QLineEdit*>(QStringLiteral("Text27"))->hide();
    findChild<QPlainTextEdit*>(QStringLiteral("Text26"))->hide();

    auto* list = findChild<QListWidget*>(QStringLiteral("List1"));
    list->setSortingEnabled(false);
    // Every log line has the same height, and the log shows five whole lines: the activity log keeps the
    // newest line in view by putting the line four above it at the top.
    list->setUniformItemSizes(true);
    const int line_height = (list->height() - 2 * list->frameWidth()) / LogLinesInView;
    list->setItemDelegate(new LogLineDelegate(line_height, list));

    findChild<QLineEdit*>(QStringLiteral("Text29"))->setEchoMode(QLineEdit::Password);

    for (const char* name : GreyCounters) {
        auto* box = findChild<QLineEdit*>(QString::fromLatin1(name));
        box->setReadOnly(true);
        QPalette palette = box->palette();
        palette.setColor(QPalette::Base, QColor(224, 224, 224));
        box->setPalette(palette);
    }

    auto* use_chat = findChild<QCheckBox*>(QStringLiteral("Check8"));
    use_chat->setChecked(true);
    use_chat->setEnabled(false);
    findChild<QRadioButton*>(QStringLiteral("Option2"))->setChecked(true);
    findChild<QCheckBox*>(QStringLiteral("Check3"))->setChecked(true);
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
