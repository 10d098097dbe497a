#include "gui/main_window.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QStyle>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// One control as the window is drawn: kind, parent, caption (frames, labels, buttons) or default text
// (text boxes), and its place in twips from the top left of its parent. A width or height of 0 is not
// drawn and not checked: such controls size themselves to their text.
struct ControlRow
{
    const char* name;
    const char* kind;
    const char* parent;
    const char* text;
    int x;
    int y;
    int width;
    int height;
};

const std::vector<ControlRow> ControlRows = {
    {"Frame2", "QGroupBox", "form1", "", 0, 0, 8232, 8592},
    {"picWV", "QWidget", "Frame2", "", 60, 120, 8112, 8412},
    {"Text27", "QLineEdit", "Frame2", "", 0, 0, 8112, 504},
    {"Text26", "QPlainTextEdit", "Frame2", "", 0, 480, 8112, 7944},
    {"Frame1", "QGroupBox", "form1", "", 8280, 0, 6912, 1521},
    {"List1", "QListWidget", "Frame1", "", 60, 140, 6792, 1200},
    {"Frame3", "QGroupBox", "form1", "Controls", 8280, 1495, 6912, 1573},
    {"Command2", "QPushButton", "Frame3", "Build Pages", 60, 240, 1212, 312},
    {"Command9", "QPushButton", "Frame3", "Continue", 1380, 220, 972, 312},
    {"Command5", "QPushButton", "Frame3", "Stop Build", 2460, 220, 972, 312},
    {"Command12", "QPushButton", "Frame3", "Test Chat API", 3540, 220, 1632, 312},
    {"Check8", "QCheckBox", "Frame3", "Use ChatGPT", 5340, 140, 0, 0},
    {"Frame6", "QGroupBox", "Frame3", "", 5280, 300, 1572, 612},
    {"Option1", "QRadioButton", "Frame6", "ChatGPT API", 60, 120, 0, 0},
    {"Option2", "QRadioButton", "Frame6", "ChatGPT Free", 60, 360, 0, 0},
    {"Command7", "QPushButton", "Frame3", "Report Bug", 1380, 600, 1032, 312},
    {"Command11", "QPushButton", "Frame3", "Help / HowTo", 2520, 600, 1152, 312},
    {"Command3", "QPushButton", "Frame3", "Quit", 3780, 600, 792, 312},
    {"Text50", "QLineEdit", "Frame3", "0", 4740, 600, 432, 264},
    {"Label2", "QLabel", "Frame3", "No of pages to build:", 120, 996, 0, 0},
    {"Text5", "QLineEdit", "Frame3", "0", 1800, 960, 0, 0},
    {"Label26", "QLabel", "Frame3", "of", 2148, 996, 0, 0},
    {"Text4", "QLineEdit", "Frame3", "1", 2400, 960, 0, 0},
    {"Label24", "QLabel", "Frame3", "Product link:", 3300, 996, 0, 0},
    {"Text23", "QLineEdit", "Frame3", "0", 4380, 960, 0, 0},
    {"Label25", "QLabel", "Frame3", "of", 4680, 996, 0, 0},
    {"Text24", "QLineEdit", "Frame3", "5", 4920, 960, 0, 0},
    {"Check1", "QCheckBox", "Frame3", "Continue build", 5340, 990, 0, 0},
    {"Label30", "QLabel", "Frame3", "ChatGPT API Key:", 120, 1300, 0, 0},
    {"Text29", "QLineEdit", "Frame3", "", 1680, 1260, 5172, 0},
    {"Frame5", "QGroupBox", "form1", "Options", 8280, 3060, 6912, 1992},
    {"Label13", "QLabel", "Frame5", "Sml Img Height:", 120, 216, 0, 0},
    {"Text2", "QLineEdit", "Frame5", "135", 1500, 180, 0, 0},
    {"Label27", "QLabel", "Frame5", "Post ID start:", 5160, 216, 0, 0},
    {"Text6", "QLineEdit", "Frame5", "250", 6240, 180, 0, 0},
    {"Label1", "QLabel", "Frame5", "Big Img Height:", 120, 528, 0, 0},
    {"Text3", "QLineEdit", "Frame5", "300", 1500, 480, 0, 0},
    {"Check2", "QCheckBox", "Frame5", "Get Links Only", 2580, 500, 0, 0},
    {"Text32", "QLineEdit", "Frame5", "10", 4020, 480, 0, 0},
    {"Command23", "QPushButton", "Frame5", "Save Prefs", 4560, 480, 1092, 255},
    {"Command4", "QPushButton", "Frame5", "Reset Prefs", 5760, 480, 1092, 252},
    {"Label4", "QLabel", "Frame5", "Website Images Folder:", 120, 816, 0, 0},
    {"Text37", "QLineEdit", "Frame5", "https://www.example.com/wp-content/uploads/2024/04/", 2160, 780, 4692, 0},
    {"Label31", "QLabel", "Frame5", "Website Domain:", 120, 1116, 0, 0},
    {"Text30", "QLineEdit", "Frame5", "https://www.example.com", 1680, 1080, 2892, 0},
    {"Check3", "QCheckBox", "Frame5", "Limit Title first comma", 4740, 1120, 0, 0},
    {"Label6", "QLabel", "Frame5", "Amazon Country:", 120, 1430, 0, 0},
    {"Text7", "QLineEdit", "Frame5", "www.amazon.com", 1680, 1380, 1332, 0},
    {"Label23", "QLabel", "Frame5", "General Subject:", 3120, 1428, 0, 0},
    {"Text22", "QLineEdit", "Frame5", "Bluetooth Headphones", 4620, 1380, 2232, 0},
    {"Label5", "QLabel", "Frame5", "Amazon Start URL:", 120, 1740, 0, 0},
    {"Text25", "QLineEdit", "Frame5",
     "https://www.amazon.com/Best-Sellers-Portable-Bluetooth-Speakers/zgbs/electronics/16700224031", 1740, 1680, 5112,
     0},
    {"Frame4", "QGroupBox", "form1", "ChatGPT Commands to build page", 8280, 5040, 6912, 3552},
    {"Picture1", "QLabel", "form1", "", 15720, 0, 0, 0},
    {"Picture2", "QLabel", "form1", "", 15720, 0, 0, 0},
    {"rtb1", "QPlainTextEdit", "form1", "", 15720, 0, 0, 0},
    {"Command1", "QPushButton", "form1", "Resize", 15720, 0, 0, 0},
};

// The eleven prompt rows: a label at x = 120, its box to the right ending at x = 6852, 300 twips apart from
// y = 240. The product row holds the counter, "of", the product count and the link button text instead.
struct PromptRow
{
    const char* label;
    const char* box;
    const char* text;
};

const std::vector<PromptRow> PromptRows = {
    {"H1-title=", "Text8", "write a 4 to 6 word variation on best "},
    {"H1-paragraph=", "Text9", "write 2 paragraphs about "},
    {"H-2-title.=", "Text10", "write a title about what to look for in "},
    {"paragraph-1=", "Text11", "write a paragraph about what to look for in "},
    {"H-3-title.=", "Text12", "write a title about how we test "},
    {"paragraph-2=", "Text13", "write a paragraph about how we test "},
    {"misc-summary=", "Text14", "write 4 questions and answers about "},
    {"Product no:", "Text1", "Check price here"},
    {"product-*-summary", "Text15", "write me a 2 paragraph review about "},
    {"product-*-make", "Text16", "write a shortened title for "},
    {"Best-summary-*", "Text17", "write a 4 to 5 worded sentence on features about "},
};

int px(int twips)
{
    return static_cast<int>(std::lround(twips / 15.0));
}

bool is_control_name(const QString& name)
{
    static const QRegularExpression pattern(
        QStringLiteral("^((Frame|Text|Label|Check|Option|Command|List|Picture)\\d+|picWV|rtb1)$"));
    return pattern.match(name).hasMatch();
}

// The window's own controls, without anything inside an open dialog or Qt's internal parts.
QList<QWidget*> named_controls(const QWidget& window)
{
    QList<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        if (widget->window() == &window && is_control_name(widget->objectName())) {
            controls.append(widget);
        }
    }
    return controls;
}

QString caption_of(const QWidget* widget)
{
    if (const auto* frame = qobject_cast<const QGroupBox*>(widget)) {
        return frame->title();
    }
    if (const auto* label = qobject_cast<const QLabel*>(widget)) {
        return label->text();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
        return button->text();
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(widget)) {
        return line->text();
    }
    if (const auto* plain = qobject_cast<const QPlainTextEdit*>(widget)) {
        return plain->toPlainText();
    }
    return {};
}

class MainWindowTest : public testing::Test
{
protected:
    QWidget* child(const char* name) const { return window.findChild<QWidget*>(QString::fromLatin1(name)); }

    qf::MainWindow window{QStringLiteral("1.0.48")};
};

TEST_F(MainWindowTest, EveryControlHasItsKindParentCaptionAndPlace)
{
    for (const ControlRow& row : ControlRows) {
        SCOPED_TRACE(row.name);
        QWidget* widget = child(row.name);
        ASSERT_NE(widget, nullptr);
        EXPECT_STREQ(widget->metaObject()->className(), row.kind);
        ASSERT_NE(widget->parentWidget(), nullptr);
        EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), row.parent);
        EXPECT_EQ(caption_of(widget).toStdString(), row.text);
        EXPECT_EQ(widget->x(), px(row.x));
        if (row.x < 15228) {
            EXPECT_EQ(widget->y(), px(row.y));
        }
        if (row.width > 0) {
            EXPECT_EQ(widget->width(), px(row.width));
        }
        if (row.height > 0) {
            EXPECT_EQ(widget->height(), px(row.height));
        }
    }
}

TEST_F(MainWindowTest, PromptRowsLineUpWithTheirDefaultsAndTrailingBlank)
{
    const QWidget* frame = child("Frame4");
    ASSERT_NE(frame, nullptr);
    for (std::size_t row = 0; row < PromptRows.size(); ++row) {
        const PromptRow& prompt = PromptRows[row];
        SCOPED_TRACE(prompt.box);
        const int row_y = px(240 + 300 * static_cast<int>(row));

        const QLabel* label = nullptr;
        for (const QLabel* candidate : frame->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (candidate->text() == QString::fromLatin1(prompt.label)) {
                label = candidate;
            }
        }
        ASSERT_NE(label, nullptr) << prompt.label;
        EXPECT_EQ(label->x(), px(120));
        EXPECT_NEAR(label->y(), row_y, 3);

        const auto* box = qobject_cast<const QLineEdit*>(child(prompt.box));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->parentWidget(), frame);
        EXPECT_EQ(box->text().toStdString(), prompt.text);
        EXPECT_EQ(box->y(), row_y);
        EXPECT_EQ(box->x() + box->width(), px(6852));
        EXPECT_GT(box->x(), label->x() + label->width());
    }

    // The product row: Text21 (the product being written) "of" Text20 (products per page), then Text1.
    const auto* counter = qobject_cast<const QLineEdit*>(child("Text21"));
    const auto* count = qobject_cast<const QLineEdit*>(child("Text20"));
    const auto* link_text = qobject_cast<const QLineEdit*>(child("Text1"));
    ASSERT_TRUE(counter && count && link_text);
    EXPECT_EQ(counter->text(), QStringLiteral("0"));
    EXPECT_EQ(count->text(), QStringLiteral("5"));
    const int product_row_y = px(240 + 300 * 7);
    for (const QLineEdit* box : {counter, count, link_text}) {
        EXPECT_EQ(box->parentWidget(), frame);
        EXPECT_EQ(box->y(), product_row_y);
    }
    EXPECT_LT(counter->x() + counter->width(), count->x());
    EXPECT_LT(count->x() + count->width(), link_text->x());
    bool found_of = false;
    for (const QLabel* label : frame->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        if (label->text() == QStringLiteral("of")) {
            found_of = true;
            EXPECT_GT(label->x(), counter->x() + counter->width() - 1);
            EXPECT_LT(label->x() + label->width(), count->x() + 1);
        }
    }
    EXPECT_TRUE(found_of);
}

TEST_F(MainWindowTest, ControlSetIsExactlyTheWindowsControls)
{
    QSet<QString> expected;
    for (const ControlRow& row : ControlRows) {
        expected.insert(QString::fromLatin1(row.name));
    }
    for (const PromptRow& row : PromptRows) {
        expected.insert(QString::fromLatin1(row.box));
    }
    expected.insert(QStringLiteral("Text20"));
    expected.insert(QStringLiteral("Text21"));

    QSet<QString> found;
    QSet<QString> duplicates;
    for (const QWidget* widget : named_controls(window)) {
        if (widget->objectName().startsWith(QStringLiteral("Label")) &&
            widget->parentWidget()->objectName() == QStringLiteral("Frame4")) {
            continue; // the prompt labels' names are the window's own business; their texts are checked above
        }
        if (found.contains(widget->objectName())) {
            duplicates.insert(widget->objectName());
        }
        found.insert(widget->objectName());
    }
    EXPECT_TRUE(duplicates.isEmpty()) << duplicates.values().join(u' ').toStdString();
    EXPECT_EQ(QSet<QString>(found).subtract(expected).values().join(u' ').toStdString(), "");
    EXPECT_EQ(QSet<QString>(expected).subtract(found).values().join(u' ').toStdString(), "");
}

TEST_F(MainWindowTest, StatesAtLoad)
{
    struct StateRow
    {
        const char* name;
        bool checked;
        bool enabled;
    };
    const std::vector<StateRow> states = {
        {"Check1", false, true}, {"Check2", false, true},  {"Check3", true, true},
        {"Check8", true, false}, {"Option1", false, true}, {"Option2", true, true},
    };
    for (const StateRow& state : states) {
        SCOPED_TRACE(state.name);
        const auto* box = qobject_cast<const QAbstractButton*>(child(state.name));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isChecked(), state.checked);
        EXPECT_EQ(box->isEnabled(), state.enabled);
    }

    const auto* key = qobject_cast<const QLineEdit*>(child("Text29"));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);

    // The grey counters are written only by the program; every other text box is the user's.
    const QSet<QString> grey = {"Text5", "Text23", "Text24", "Text21", "Text50"};
    const auto* ordinary = qobject_cast<const QLineEdit*>(child("Text4"));
    ASSERT_NE(ordinary, nullptr);
    for (const QLineEdit* box : window.findChildren<QLineEdit*>()) {
        if (!is_control_name(box->objectName())) {
            continue;
        }
        SCOPED_TRACE(box->objectName().toStdString());
        const bool is_grey = grey.contains(box->objectName());
        EXPECT_EQ(box->isReadOnly(), is_grey);
        EXPECT_EQ(box->palette().color(QPalette::Base) != ordinary->palette().color(QPalette::Base), is_grey);
    }
    EXPECT_TRUE(child("Text26")->isHidden());
    EXPECT_TRUE(child("Text27")->isHidden());

    const auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_FALSE(timer->isActive());
}

TEST_F(MainWindowTest, FontsOfWindowFramesControlsAndLog)
{
    auto expect_font = [](const QWidget* widget, const char* family, double points, bool bold) {
        SCOPED_TRACE(widget->objectName().toStdString());
        EXPECT_EQ(widget->font().family().toStdString(), family);
        EXPECT_DOUBLE_EQ(widget->font().pointSizeF(), points);
        EXPECT_EQ(widget->font().bold(), bold);
    };
    expect_font(&window, "Arial", 9, false);
    for (const QWidget* control : named_controls(window)) {
        if (qobject_cast<const QGroupBox*>(control) != nullptr) {
            expect_font(control, "Small Fonts", 6.6, true);
        } else if (control->objectName() == QStringLiteral("List1")) {
            expect_font(control, "Arial", 7.8, false);
        } else if (control->objectName() != QStringLiteral("picWV")) {
            expect_font(control, "Arial", 7.8, true);
        }
    }
}

TEST_F(MainWindowTest, ControlsStayInsideTheirFramesWithoutOverlapOrClippedText)
{
    const QRect window_area(QPoint(0, 0), window.size());
    for (const QWidget* control : named_controls(window)) {
        SCOPED_TRACE(control->objectName().toStdString());
        const QWidget* parent = control->parentWidget();
        if (parent == &window && control->x() >= window.width()) {
            continue; // the off-window work controls
        }
        EXPECT_TRUE(QRect(QPoint(0, 0), parent->size()).contains(control->geometry()))
            << "in " << parent->objectName().toStdString();
        EXPECT_TRUE(window_area.contains(QRect(control->mapTo(&window, QPoint(0, 0)), control->size())));

        // Self-sized controls show their whole text; buttons hold their caption with some room left.
        if (qobject_cast<const QLabel*>(control) != nullptr) {
            EXPECT_GE(control->width(), control->sizeHint().width());
            EXPECT_GE(control->height(), control->sizeHint().height());
        }
        if (qobject_cast<const QCheckBox*>(control) != nullptr ||
            qobject_cast<const QRadioButton*>(control) != nullptr) {
            EXPECT_GE(control->width(), control->sizeHint().width());
            EXPECT_GE(control->height(), control->fontMetrics().height());
            EXPECT_GE(control->height(), control->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, control));
        }
        if (const auto* button = qobject_cast<const QPushButton*>(control)) {
            EXPECT_LT(button->fontMetrics().horizontalAdvance(button->text()) + 6, button->width());
        }
    }

    // Within the settings frames no two controls share a pixel (the browser panes lie over picWV on purpose).
    for (const char* frame_name : {"Frame3", "Frame4", "Frame5", "Frame6"}) {
        const QWidget* frame = child(frame_name);
        ASSERT_NE(frame, nullptr);
        QList<QWidget*> leaves;
        for (QWidget* widget : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (is_control_name(widget->objectName()) && qobject_cast<QGroupBox*>(widget) == nullptr) {
                leaves.append(widget);
            }
        }
        for (qsizetype i = 0; i < leaves.size(); ++i) {
            for (qsizetype j = i + 1; j < leaves.size(); ++j) {
                EXPECT_FALSE(leaves[i]->geometry().intersects(leaves[j]->geometry()))
                    << leaves[i]->objectName().toStdString() << " and " << leaves[j]->objectName().toStdString();
            }
        }
    }
}

TEST_F(MainWindowTest, FixedBorderCaptionAndBrowserHost)
{
    EXPECT_EQ(window.objectName(), QStringLiteral("form1"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillforge -- Ver: 1.0.48"));
    EXPECT_EQ(window.size(), QSize(px(15228), px(9204 - 570)));
    EXPECT_EQ(window.minimumSize(), window.size());
    EXPECT_EQ(window.maximumSize(), window.size());
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window.isHidden());

    QWidget* host = window.browser_host();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host, child("picWV"));
    // A view put into the host fills it, below the prompt panes.
    ASSERT_NE(host->layout(), nullptr);
    auto* view = new QWidget;
    host->layout()->addWidget(view);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    host->layout()->activate();
    EXPECT_EQ(view->geometry(), QRect(QPoint(0, 0), host->size()));
}

TEST_F(MainWindowTest, CentredOnTheScreenWhenFirstShown)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect area = window.screen()->availableGeometry();
    const QRect frame = window.frameGeometry();
    // A screen smaller than the window keeps its top left corner on the screen.
    const int expected_x = std::max(area.left(), area.left() + (area.width() - frame.width()) / 2);
    const int expected_y = std::max(area.top(), area.top() + (area.height() - frame.height()) / 2);
    EXPECT_NEAR(frame.x(), expected_x, 1);
    EXPECT_NEAR(frame.y(), expected_y, 1);

    // Later shows keep the place the user left it at.
    window.hide();
    window.move(area.topLeft() + QPoint(3, 4));
    window.show();
    EXPECT_EQ(window.pos(), area.topLeft() + QPoint(3, 4));
}

TEST_F(MainWindowTest, ScreenshotOfTheWholeWindow)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QUILLFORGE_SCREENSHOTS)));
    const QString file = QStringLiteral(QUILLFORGE_SCREENSHOTS "/main-window.png");
    QFile::remove(file);
    ASSERT_TRUE(window.grab().save(file, "PNG"));

    const QImage picture(file);
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(picture.size(), window.size() * window.devicePixelRatio());
}

} // namespace
