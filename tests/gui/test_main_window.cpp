/*
 * Holds a live main window against the table it is built from and against the declared control
 * handles, then exercises it as a user would: shown, resized, given menu commands and a list of
 * built pages. Widgets are reached by object name, so those names tie the table, the handles and
 * the window together. Small helpers turn a name, a kind or a widget into something that can be
 * compared, and the fixture hands each test its own window. Tests that depend on a shown window
 * wait until it is exposed, and process events after a resize where they need the new geometry,
 * because Qt delivers some layout work through the event loop.
 */
#include "gui/main_window.h"

#include "gui/control_table.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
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
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

namespace controls = qf::controls;
using qf::window_table::Kind;
using qf::window_table::px;

// The Qt class each kind of control is built as.
const char* class_of(Kind kind)
{
    // There is no default label, so a compiler that warns about unhandled enumerators points here
    // when a Kind is added. Until a case is written, the new kind gets the empty string, which
    // matches no Qt class name, and the table test fails on it.
    switch (kind) {
    case Kind::Frame:
        return "QGroupBox";
    case Kind::Label:
    case Kind::PictureBox:
        return "QLabel";
    case Kind::TextBox:
        return "QLineEdit";
    case Kind::MultiLineTextBox:
        return "QPlainTextEdit";
    case Kind::CheckBox:
        return "QCheckBox";
    case Kind::OptionButton:
        return "QRadioButton";
    case Kind::CommandButton:
        return "QPushButton";
    case Kind::ListBox:
        return "QListWidget";
    case Kind::BrowserHost:
        return "QWidget";
    }
    return "";
}

QString qstring(std::string_view text)
{
    // The length is passed along because a string_view need not end in a null character.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// The eleven prompt rows: a label at x = 120, its box to the right ending at x = 6852, 300 twips apart from
// y = 240. The product row holds the counter, "of", the product count and the link button text instead.
struct PromptRow
{
    // Compared with the text of a QLabel, not with an object name: the test finds the label by
    // what it shows.
    const char* label;
    controls::TextBox box;
    // The full default text of the box, including the blank at its end, after which a subject can
    // follow directly.
    const char* text;
};

// The order is the order on the screen, since a row's index gives its height: index 0 is expected
// at 240 twips, index 7 at 240 + 300 * 7 = 2340. The product row check below repeats that 7, so
// moving the product row means changing both.
const std::vector<PromptRow> PromptRows = {
    {"H1-title=", controls::PromptH1Title, "write a 4 to 6 word variation on best "},
    {"H1-paragraph=", controls::PromptH1Paragraph, "write 2 paragraphs about "},
    {"H-2-title.=", controls::PromptH2Title, "write a title about what to look for in "},
    {"paragraph-1=", controls::PromptParagraph1, "write a paragraph about what to look for in "},
    {"H-3-title.=", controls::PromptH3Title, "write a title about how we test "},
    {"paragraph-2=", controls::PromptParagraph2, "write a paragraph about how we test "},
    {"misc-summary=", controls::PromptMiscSummary, "write 4 questions and answers about "},
    {"Product no:", controls::PriceLinkText, "Check price here"},
    {"product-*-summary", controls::PromptProductSummary, "write me a 2 paragraph review about "},
    {"product-*-make", controls::PromptProductMake, "write a shortened title for "},
    {"Best-summary-*", controls::PromptBestSummary, "write a 4 to 5 worded sentence on features about "},
};

bool is_control_name(const QString& name)
{
    // Anchored at both ends, so "Text21" matches while "content", "builtPages" and the names Qt
    // gives its internal widgets do not. A control named in a new style has to be added here, or
    // the tests that walk the window will pass over it.
    static const QRegularExpression pattern(
        QStringLiteral("^((Frame|Text|Label|Check|Option|Command|List|Picture)\\d+|picWV|rtb1)$"));
    return pattern.match(name).hasMatch();
}

// The window's own controls, without anything inside an open dialog or Qt's internal parts.
QList<QWidget*> named_controls(const QWidget& window)
{
    QList<QWidget*> controls;
    for (QWidget* widget : window.findChildren<QWidget*>()) {
        // findChildren also descends into dialogs owned by the window. A widget in such a dialog
        // reports the dialog as its window(), which is what excludes it here.
        if (widget->window() == &window && is_control_name(widget->objectName())) {
            controls.append(widget);
        }
    }
    return controls;
}

// Reads the visible text whatever the class. The classes tried are unrelated to each other, so at
// most one cast succeeds; QAbstractButton covers push buttons, check boxes and option buttons
// together. A list box or the browser host matches none and yields an empty string, so its table
// row must have empty text too.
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

// GoogleTest constructs a new fixture for each test, so every test starts with a hidden window at
// its defaults, and nothing one test types, resizes or opens reaches the next.
class MainWindowTest : public testing::Test
{
protected:
    QWidget* child(std::string_view name) const { return window.findChild<QWidget*>(qstring(name)); }
    // The constraint keeps string literals away from this overload. Without it, child("Frame4")
    // would match the template exactly as a const char*, win over the conversion to string_view,
    // and fail to compile at control.name.
    template <typename Handle>
        requires requires(Handle control) { control.name; }
    QWidget* child(Handle control) const
    {
        return child(control.name);
    }

    // The title test expects this same version text after "Ver: ", so the two change together.
    qf::MainWindow window{QStringLiteral("1.0.48")};
};

TEST_F(MainWindowTest, EveryControlHasItsKindParentCaptionAndPlace)
{
    for (const qf::window_table::Control& row : qf::window_table::Controls) {
        SCOPED_TRACE(std::string(row.name));
        QWidget* widget = child(row.name);
        ASSERT_NE(widget, nullptr);
        // className() gives the exact class, so a subclass with its own Q_OBJECT macro would fail
        // here even though a qobject_cast to the base would succeed.
        EXPECT_STREQ(widget->metaObject()->className(), class_of(row.kind));
        ASSERT_NE(widget->parentWidget(), nullptr);
        // An empty parent in the table means the control lies directly on the "content" widget,
        // and its x and y are then relative to that widget; otherwise they are relative to the
        // named frame.
        EXPECT_EQ(widget->parentWidget()->objectName().toStdString(), row.parent.empty() ? "content" : row.parent);
        EXPECT_EQ(caption_of(widget).toStdString(), row.text);
        EXPECT_EQ(widget->x(), px(row.x));
        EXPECT_EQ(widget->y(), px(row.y));
        // A row without both a width and a height fixes only the position. The size is then left
        // to the widget, and the clipped text test compares labels, check boxes and option buttons
        // with what they need.
        if (row.width > 0 && row.height > 0) {
            EXPECT_EQ(widget->width(), px(row.width));
            EXPECT_EQ(widget->height(), px(row.height));
        }
    }
}

TEST_F(MainWindowTest, EveryDeclaredControlIsAWidgetOfItsKind)
{
    // An ASSERT in a lambda returns from the lambda alone, so one missing control is reported and
    // the loops below still go on to the others.
    auto expect_kind = [this](std::string_view name, std::initializer_list<const char*> classes) {
        SCOPED_TRACE(std::string(name));
        const QWidget* widget = child(name);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->window(), &window);
        const std::string class_name = widget->metaObject()->className();
        EXPECT_TRUE(std::find(classes.begin(), classes.end(), class_name) != classes.end()) << class_name;
    };
    for (const controls::TextBox box : controls::AllTextBoxes) {
        // A text box handle says nothing about one line or several, so either edit class is
        // accepted here; the table test pins down which one it is.
        expect_kind(box.name, {"QLineEdit", "QPlainTextEdit"});
    }
    for (const controls::CheckBox box : controls::AllCheckBoxes) {
        expect_kind(box.name, {"QCheckBox"});
    }
    for (const controls::OptionButton option : controls::AllOptionButtons) {
        expect_kind(option.name, {"QRadioButton"});
    }
    for (const controls::CommandButton button : controls::AllCommandButtons) {
        expect_kind(button.name, {"QPushButton"});
    }
    for (const controls::ListBox list : controls::AllListBoxes) {
        expect_kind(list.name, {"QListWidget"});
    }
    // And every text box, check box, option and button of the window is declared.
    std::size_t declared = 0;
    // The loops above show that each declared name exists; this count looks from the other side.
    // An undeclared control makes the count too high. Labels and frames are left out because they
    // have no handles in these lists.
    for (const QWidget* widget : named_controls(window)) {
        if (qobject_cast<const QLineEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
            qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QListWidget*>(widget)) {
            ++declared;
        }
    }
    EXPECT_EQ(declared, controls::AllTextBoxes.size() + controls::AllCheckBoxes.size() +
                            controls::AllOptionButtons.size() + controls::AllCommandButtons.size() +
                            controls::AllListBoxes.size());
}

TEST_F(MainWindowTest, PromptRowsLineUpWithTheirDefaultsAndTrailingBlank)
{
    const QWidget* frame = child("Frame4");
    ASSERT_NE(frame, nullptr);
    for (std::size_t row = 0; row < PromptRows.size(); ++row) {
        const PromptRow& prompt = PromptRows[row];
        SCOPED_TRACE(std::string(prompt.box.name));
        // The sum is made in twips and converted once. The third row, index 2, is 240 + 600 = 840
        // twips before px.
        const int row_y = px(240 + 300 * static_cast<int>(row));

        const QLabel* label = nullptr;
        // Only direct children are searched, so a label of the same text in a nested frame cannot
        // stand in for this one.
        for (const QLabel* candidate : frame->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            if (candidate->text() == QString::fromLatin1(prompt.label)) {
                label = candidate;
            }
        }
        ASSERT_NE(label, nullptr) << prompt.label;
        EXPECT_EQ(label->x(), px(120));
        // The box must be exactly on the row, but the label may be up to 3 pixels off it, which
        // leaves room to line up the text of the two.
        EXPECT_NEAR(label->y(), row_y, 3);

        const auto* box = qobject_cast<const QLineEdit*>(child(prompt.box));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->parentWidget(), frame);
        EXPECT_EQ(box->text().toStdString(), prompt.text);
        EXPECT_EQ(box->y(), row_y);
        // x() + width() is the first pixel past the box. QRect::right() would give one less and
        // not match the converted edge.
        EXPECT_EQ(box->x() + box->width(), px(6852));
        EXPECT_GT(box->x(), label->x() + label->width());
    }

    // The product row: Text21 (the product being written) "of" Text20 (products per page), then Text1.
    const auto* counter = qobject_cast<const QLineEdit*>(child(controls::CurrentProduct));
    const auto* count = qobject_cast<const QLineEdit*>(child(controls::ProductCount));
    const auto* link_text = qobject_cast<const QLineEdit*>(child(controls::PriceLinkText));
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
            // The - 1 here and the + 1 below let the label touch its neighbours without
            // overlapping them: if the counter ends at x + width = 100, a label at 100 passes and
            // one at 99 fails.
            EXPECT_GT(label->x(), counter->x() + counter->width() - 1);
            EXPECT_LT(label->x() + label->width(), count->x() + 1);
        }
    }
    EXPECT_TRUE(found_of);
}

TEST_F(MainWindowTest, ControlSetIsExactlyTheWindowsControls)
{
    QSet<QString> expected;
    for (const qf::window_table::Control& row : qf::window_table::Controls) {
        expected.insert(qstring(row.name));
    }
    // A set drops repeats, so two table rows with the same name would leave it smaller than the
    // table.
    EXPECT_EQ(static_cast<std::size_t>(expected.size()), qf::window_table::Controls.size()) << "names are unique";

    QSet<QString> found;
    QSet<QString> duplicates;
    for (const QWidget* widget : named_controls(window)) {
        // The found set cannot show a repeated name either, so repeats are collected before the
        // insert. A second widget of the same name would make findChild return just one of them
        // and hide the other from the other tests.
        if (found.contains(widget->objectName())) {
            duplicates.insert(widget->objectName());
        }
        found.insert(widget->objectName());
    }
    EXPECT_TRUE(duplicates.isEmpty()) << duplicates.values().join(u' ').toStdString();
    // subtract() changes the set it is called on, hence the copies. This line lists names in the
    // window but not in the table, the next one the reverse, and comparing the joined names with
    // "" makes a failure print the names themselves.
    EXPECT_EQ(QSet<QString>(found).subtract(expected).values().join(u' ').toStdString(), "");
    EXPECT_EQ(QSet<QString>(expected).subtract(found).values().join(u' ').toStdString(), "");
}

TEST_F(MainWindowTest, StatesAtLoad)
{
    struct StateRow
    {
        controls::Toggle control;
        bool checked;
        bool enabled;
    };
    // UseChatGpt is the one expected to be checked and yet disabled: the user sees it on but
    // cannot turn it off. ChatGptApi and ChatGptFree start in opposite states.
    const std::vector<StateRow> states = {
        {controls::ContinueBuild, false, true},       {controls::GetLinksOnly, false, true},
        {controls::LimitTitleFirstComma, true, true}, {controls::UseChatGpt, true, false},
        {controls::ChatGptApi, false, true},          {controls::ChatGptFree, true, true},
    };
    for (const StateRow& state : states) {
        SCOPED_TRACE(std::string(state.control.name));
        // The cast goes to the common base class, so check boxes and option buttons can share one
        // list.
        const auto* box = qobject_cast<const QAbstractButton*>(child(state.control));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->isChecked(), state.checked);
        EXPECT_EQ(box->isEnabled(), state.enabled);
    }

    const auto* key = qobject_cast<const QLineEdit*>(child(controls::ApiKey));
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);

    // The grey counters are written only by the program; every other text box is the user's.
    QSet<QString> grey;
    for (const controls::TextBox counter :
         {controls::CurrentPage, controls::CurrentProductLink, controls::ProductLinkCount, controls::CurrentProduct,
          controls::ChatWaitSeconds}) {
        grey.insert(qf::object_name(counter));
    }
    // Serves as the reference colour for a box the user can edit. It must stay out of the grey
    // list, otherwise the colour comparison below would turn round for every box.
    const auto* ordinary = qobject_cast<const QLineEdit*>(child(controls::PagesToBuild));
    ASSERT_NE(ordinary, nullptr);
    for (const QLineEdit* box : window.findChildren<QLineEdit*>()) {
        if (!is_control_name(box->objectName())) {
            continue;
        }
        SCOPED_TRACE(box->objectName().toStdString());
        const bool is_grey = grey.contains(box->objectName());
        EXPECT_EQ(box->isReadOnly(), is_grey);
        // Checks both directions at once: a grey counter must differ from the reference colour and
        // any other box must equal it. The exact shade of grey is left open.
        EXPECT_EQ(box->palette().color(QPalette::Base) != ordinary->palette().color(QPalette::Base), is_grey);
    }
    // isHidden() is asked because isVisible() would be false for every child here, the window
    // itself not being shown yet.
    EXPECT_TRUE(child(controls::ReplyPane)->isHidden());
    EXPECT_TRUE(child(controls::PromptPane)->isHidden());

    const auto* timer = window.findChild<QTimer*>(QStringLiteral("Timer1"));
    ASSERT_NE(timer, nullptr);
    EXPECT_EQ(timer->interval(), 1000);
    // The interval is set at load but the timer must not run until something starts it.
    EXPECT_FALSE(timer->isActive());
}

TEST_F(MainWindowTest, FontsOfWindowFramesControlsAndLog)
{
    auto expect_font = [](const QWidget* widget, const char* family, double points, bool bold) {
        SCOPED_TRACE(widget->objectName().toStdString());
        // font() reports the font that was requested, not the one the system substitutes, so this
        // holds on machines without Arial or Small Fonts.
        EXPECT_EQ(widget->font().family().toStdString(), family);
        // pointSizeF() is needed for sizes such as 6.6 and 7.8, which pointSize() could give only
        // as whole numbers.
        EXPECT_DOUBLE_EQ(widget->font().pointSizeF(), points);
        EXPECT_EQ(widget->font().bold(), bold);
    };
    expect_font(&window, "Arial", 9, false);
    for (const QWidget* control : named_controls(window)) {
        if (qobject_cast<const QGroupBox*>(control) != nullptr) {
            expect_font(control, "Small Fonts", 6.6, true);
        } else if (control->objectName() == qf::object_name(controls::ActivityLog)) {
            expect_font(control, "Arial", 7.8, false);
        } else if (control->objectName() != QStringLiteral("picWV")) {
            // A widget without a font of its own takes its parent's, so a control that was never
            // given one would show up here with its frame's 6.6 points.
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
        if (parent->objectName() == QStringLiteral("content") && control->x() >= window.width()) {
            continue; // the off-window work controls
        }
        // geometry() is relative to the parent, so the parent's area has to start at (0, 0)
        // instead of at the parent's own position.
        EXPECT_TRUE(QRect(QPoint(0, 0), parent->size()).contains(control->geometry()))
            << "in " << parent->objectName().toStdString();
        // Being inside the parent is not enough when the parent itself reaches past the window, so
        // the control is also mapped to window coordinates.
        EXPECT_TRUE(window_area.contains(QRect(control->mapTo(&window, QPoint(0, 0)), control->size())));

        // Self-sized controls show their whole text; buttons hold their caption with some room left.
        if (qobject_cast<const QLabel*>(control) != nullptr) {
            EXPECT_GE(control->width(), control->sizeHint().width());
            EXPECT_GE(control->height(), control->sizeHint().height());
        }
        if (qobject_cast<const QCheckBox*>(control) != nullptr ||
            qobject_cast<const QRadioButton*>(control) != nullptr) {
            // The width must meet the size hint, but the height only has to hold the text and the
            // indicator, so a row set tighter than Qt's suggested height still passes.
            EXPECT_GE(control->width(), control->sizeHint().width());
            EXPECT_GE(control->height(), control->fontMetrics().height());
            EXPECT_GE(control->height(), control->style()->pixelMetric(QStyle::PM_IndicatorHeight, nullptr, control));
        }
        if (const auto* button = qobject_cast<const QPushButton*>(control)) {
            // A caption 50 pixels wide needs a button of at least 57, because the 6 spare pixels
            // are added and the comparison is strict.
            EXPECT_LT(button->fontMetrics().horizontalAdvance(button->text()) + 6, button->width());
        }
    }

    // Within the settings frames no two controls share a pixel (the browser panes lie over picWV on purpose).
    for (const char* frame_name : {"Frame3", "Frame4", "Frame5", "Frame6"}) {
        const QWidget* frame = child(frame_name);
        ASSERT_NE(frame, nullptr);
        QList<QWidget*> leaves;
        for (QWidget* widget : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // Nested group boxes are left out, since a frame rightly covers the controls inside
            // it.
            if (is_control_name(widget->objectName()) && qobject_cast<QGroupBox*>(widget) == nullptr) {
                leaves.append(widget);
            }
        }
        for (qsizetype i = 0; i < leaves.size(); ++i) {
            // Starting at i + 1 compares each pair once and no control with itself. The rectangles
            // can be compared directly because all the leaves have the same parent.
            for (qsizetype j = i + 1; j < leaves.size(); ++j) {
                EXPECT_FALSE(leaves[i]->geometry().intersects(leaves[j]->geometry()))
                    << leaves[i]->objectName().toStdString() << " and " << leaves[j]->objectName().toStdString();
            }
        }
    }
}

TEST_F(MainWindowTest, DefaultSizeIsTheSmallestCaptionAndBrowserHost)
{
    EXPECT_EQ(window.objectName(), QStringLiteral("form1"));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillforge -- Ver: 1.0.48"));
    // The subtraction is done in twips, giving 8634, before the conversion to pixels.
    EXPECT_EQ(window.size(), QSize(px(15228), px(9204 - 570)));
    // With the minimum equal to the starting size, the window can only be made larger, so the
    // table's positions are the tightest layout there is.
    EXPECT_EQ(window.minimumSize(), window.size());
    EXPECT_GT(window.maximumWidth(), 4000);
    EXPECT_GT(window.maximumHeight(), 4000);
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window.isHidden());

    QWidget* host = window.browser_host();
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host, child("picWV"));
    // A view put into the host fills it, below the prompt panes.
    ASSERT_NE(host->layout(), nullptr);
    auto* view = new QWidget;
    // The layout takes the view into the host, which then owns and deletes it, so the test does
    // not.
    host->layout()->addWidget(view);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Forces the pending layout to happen now; without it the view could still have its old
    // geometry when compared. The full host area is expected, so the layout must have no margins.
    host->layout()->activate();
    EXPECT_EQ(view->geometry(), QRect(QPoint(0, 0), host->size()));
}

// Made larger, the browser pane takes the extra width and height and the log the extra height; every other
// control keeps its size and its place within its frame, and the frames move with the right and bottom edges.
// Made small again, everything is back where the table puts it.
TEST_F(MainWindowTest, ResizedLargerTheBrowserAndTheLogTakeTheRoom)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QHash<QString, QRect> at_default;
    for (QWidget* widget : named_controls(window)) {
        at_default.insert(widget->objectName(), widget->geometry());
    }
    const int grow_x = 600;
    const int grow_y = 300;
    window.resize(window.size() + QSize(grow_x, grow_y));
    QApplication::processEvents();
    ASSERT_EQ(child("content")->size(), QSize(qf::MainWindow::Width + grow_x, qf::MainWindow::Height + grow_y));

    struct Change
    {
        const char* name;
        // The shift of the top left corner within the parent. A control that only rides along with
        // its moving frame has no shift of its own.
        QPoint moved;
        // Added to the width and height, so {600, 0} widens a control and leaves its height alone.
        QSize grown;
    };
    const std::vector<Change> changes = {
        {"Frame2", {0, 0}, {grow_x, grow_y}}, {"picWV", {0, 0}, {grow_x, grow_y}},
        {"Text27", {0, 0}, {grow_x, 0}},      {"Text26", {0, 0}, {grow_x, grow_y}},
        {"Frame1", {grow_x, 0}, {0, grow_y}}, {"List1", {0, 0}, {0, grow_y}},
        {"Frame3", {grow_x, grow_y}, {0, 0}}, {"Frame5", {grow_x, grow_y}, {0, 0}},
        {"Frame4", {grow_x, grow_y}, {0, 0}}, {"Picture1", {grow_x, 0}, {0, 0}},
        {"Picture2", {grow_x, 0}, {0, 0}},    {"rtb1", {grow_x, 0}, {0, 0}},
        {"Command1", {grow_x, 0}, {0, 0}},
    };
    QSet<QString> changed;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const QRect before = at_default.value(QString::fromLatin1(change.name));
        const QRect expected(before.topLeft() + change.moved, before.size() + change.grown);
        EXPECT_EQ(child(change.name)->geometry(), expected);
        changed.insert(QString::fromLatin1(change.name));
    }
    for (auto it = at_default.cbegin(); it != at_default.cend(); ++it) {
        // Anything not in the list above must be exactly where it was, so a control that is newly
        // made to move or stretch has to be added to that list.
        if (!changed.contains(it.key())) {
            EXPECT_EQ(window.findChild<QWidget*>(it.key())->geometry(), it.value()) << it.key().toStdString();
        }
    }
    // The work controls beyond the right edge are still out of sight.
    for (const char* hidden : {"Picture1", "Picture2", "rtb1", "Command1"}) {
        EXPECT_GE(child(hidden)->x(), child("content")->width()) << hidden;
    }
    // The browser pane still fills its frame's inside and the right column still ends at the window's edge.
    EXPECT_EQ(child("Frame1")->geometry().right(),
              child("content")->width() - 1 -
                  (qf::MainWindow::Width - 1 - at_default.value(QStringLiteral("Frame1")).right()));

    // Going through the maximized size and back brings out errors that build up from one resize to
    // the next: the final geometry has to equal the first one, not just come near it.
    window.showMaximized();
    QApplication::processEvents();
    window.showNormal();
    window.resize(window.minimumSize());
    QApplication::processEvents();
    for (QWidget* widget : named_controls(window)) {
        EXPECT_EQ(widget->geometry(), at_default.value(widget->objectName())) << widget->objectName().toStdString();
    }
}

TEST_F(MainWindowTest, PagesBuiltShowBesideTheLogWithAPreviewEach)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QWidget* log = child(controls::ActivityLog);
    const QRect log_alone = log->geometry();
    std::vector<int> previewed;
    int folders_opened = 0;
    std::vector<int> marked;
    // The first number is what the callbacks receive. 251 appears in column 1, the title in column
    // 2, and a false after it brings the "not well-formed" mark. The two strings land in columns 4
    // and 3, the reverse of their order here.
    window.show_built_pages(
        {{1, QStringLiteral("Best Speakers"), 251, true, QStringLiteral("scheduled 2026-12-17 09:00"),
          QStringLiteral("3 to check"), true},
         {2, QStringLiteral("Small Speakers"), 252, false, QString(), QString(), false}},
        [&](int page) { previewed.push_back(page); }, [&] { ++folders_opened; },
        [&](int page) { marked.push_back(page); });

    QWidget* pages = child("builtPages");
    ASSERT_NE(pages, nullptr);
    EXPECT_TRUE(pages->isVisible());
    EXPECT_EQ(pages->parentWidget(), child("Frame1"));
    // Beside the log, in its frame: the log keeps the left part, its height and its newest line.
    EXPECT_EQ(log->geometry().topLeft(), log_alone.topLeft());
    EXPECT_EQ(log->height(), log_alone.height());
    EXPECT_LT(log->width(), log_alone.width());
    EXPECT_FALSE(pages->geometry().intersects(log->geometry()));
    EXPECT_LE(pages->geometry().right(), log_alone.right());

    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("builtPagesList"));
    ASSERT_EQ(list->topLevelItemCount(), 2);
    EXPECT_EQ(list->topLevelItem(0)->text(1), QStringLiteral("251"));
    EXPECT_EQ(list->topLevelItem(0)->text(2), QStringLiteral("Best Speakers"));
    // The mark has to come before the title, since the next line wants the text to end with the
    // title unchanged.
    EXPECT_TRUE(list->topLevelItem(1)->text(2).contains(QStringLiteral("not well-formed")));
    EXPECT_TRUE(list->topLevelItem(1)->text(2).endsWith(QStringLiteral("Small Speakers")));
    EXPECT_EQ(list->topLevelItem(0)->text(3), QStringLiteral("3 to check"));
    EXPECT_EQ(list->topLevelItem(0)->text(4), QStringLiteral("scheduled 2026-12-17 09:00"));
    EXPECT_EQ(list->topLevelItem(1)->text(4), QString());
    // The row of the page that is not well-formed is marked in every column; the other row only in its count
    // of claims to check.
    ASSERT_EQ(list->columnCount(), 5);
    for (int column = 0; column < list->columnCount(); ++column) {
        EXPECT_EQ(list->topLevelItem(1)->foreground(column).color(), QColor(176, 0, 0)) << "column " << column;
        if (column == 3) {
            EXPECT_EQ(list->topLevelItem(0)->foreground(column).color(), QColor(176, 96, 0));
        } else {
            // An item whose colour was never set returns a brush with no style, so this shows that
            // the cell was left alone, not that it was painted in the usual colour.
            EXPECT_EQ(list->topLevelItem(0)->foreground(column).style(), Qt::NoBrush) << "column " << column;
        }
    }

    // Nothing has been selected by the test yet, so the list must start with its first row
    // current: both this button and the next have to report page 1.
    window.findChild<QToolButton*>(QStringLiteral("previewPage"))->click();
    window.findChild<QToolButton*>(QStringLiteral("markClaimsChecked"))->click();
    EXPECT_EQ(marked, (std::vector<int>{1}));
    list->setCurrentItem(list->topLevelItem(1));
    // Emitting the signal stands in for a real double click. The row is made current first, as a
    // mouse click would do, and page 2 then joins page 1 in the previewed list.
    emit list->itemDoubleClicked(list->topLevelItem(1), 0);
    EXPECT_EQ(previewed, (std::vector<int>{1, 2}));
    window.findChild<QToolButton*>(QStringLiteral("openRunFolder"))->click();
    EXPECT_EQ(folders_opened, 1);

    // Larger, the list grows with the log; closed, the log has its whole place back.
    window.resize(window.size() + QSize(200, 150));
    QApplication::processEvents();
    EXPECT_EQ(pages->height(), log->height());
    // Of the 200 by 150 pixels added, the log gets only the 150 in height. That is why its
    // geometry after closing the list is the old rectangle plus 150 and no extra width.
    EXPECT_EQ(log->height(), log_alone.height() + 150);
    window.findChild<QToolButton*>(QStringLiteral("closeBuiltPages"))->click();
    EXPECT_FALSE(pages->isVisible());
    EXPECT_EQ(log->geometry(), QRect(log_alone.topLeft(), log_alone.size() + QSize(0, 150)));
}

// A prompt longer than its box, and a long page title, can be read whole: the prompt when pointed at, the title
// in the list's widest column and its tooltip. The API key's box never shows the key.
TEST_F(MainWindowTest, LongPromptsAndTitlesCanBeReadWhole)
{
    window.show();
    const QString prompt = QStringLiteral("write a paragraph about how we chose these products from the facts given "
                                          "alone, claiming no testing or use of our own, about ");
    auto* box = window.findChild<QLineEdit*>(qf::object_name(qf::controls::PromptParagraph2));
    box->setText(prompt);
    // Checked straight after setText, with no events processed between, so the tooltip must follow
    // the text at once.
    EXPECT_EQ(box->toolTip(), prompt);
    auto* website = window.findChild<QLineEdit*>(qf::object_name(qf::controls::WebsiteImagesFolder));
    // Covers a box the test has not edited: its tooltip must already match the text it was loaded
    // with.
    EXPECT_EQ(website->toolTip(), website->text());
    auto* key = window.findChild<QLineEdit*>(qf::object_name(qf::controls::ApiKey));
    key->setText(QStringLiteral("sk-secret-0123456789"));
    // The key box hides its text with the password echo mode, and a tooltip copied from the text
    // would show it in clear.
    EXPECT_TRUE(key->toolTip().isEmpty());

    const QString title = QStringLiteral("The 5 Best Bluetooth Speakers for the Garden, the Beach and the Shower");
    window.show_built_pages({{1, title, 251, true, QStringLiteral("published"), QString(), false}}, [](int) {}, [] {});
    QApplication::processEvents();
    auto* list = window.findChild<QTreeWidget*>(QStringLiteral("builtPagesList"));
    EXPECT_EQ(list->topLevelItem(0)->toolTip(2), title);
    int widths = 0;
    for (int column = 0; column < list->columnCount(); ++column) {
        widths += list->columnWidth(column);
        if (column != 2) {
            EXPECT_GT(list->columnWidth(2), list->columnWidth(column)) << "column " << column;
        }
    }
    // The columns together must fit the visible part of the list, with one pixel allowed, so the
    // title cannot be the widest column simply by pushing the others out of sight.
    EXPECT_LE(widths, list->viewport()->width() + 1);
    // The list's buttons show their whole captions in the window's narrow right half.
    for (const char* name : {"previewPage", "markClaimsChecked", "openRunFolder", "closeBuiltPages"}) {
        auto* button = window.findChild<QToolButton*>(QString::fromLatin1(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_GE(button->width(), button->fontMetrics().horizontalAdvance(button->text())) << name;
    }
}

TEST_F(MainWindowTest, CentredOnTheScreenWhenFirstShown)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRect area = window.screen()->availableGeometry();
    // The frame geometry includes the title bar and borders, so it is the whole outer window that
    // is centred, not its contents.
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
    // Showing the window a second time must not centre it again, or it would jump away from where
    // the user moved it.
    EXPECT_EQ(window.pos(), area.topLeft() + QPoint(3, 4));
}

TEST_F(MainWindowTest, MenuCommandsStandAboveTheFramesWhichKeepTheirSize)
{
    int chosen = 0;
    // The returned action is kept so that it can be triggered below. "Settings" is named again two
    // calls later, and that command must join the existing menu instead of opening a second one of
    // the same name.
    QAction* first = window.add_menu_command(QStringLiteral("Settings"), QStringLiteral("One..."), [&] { ++chosen; });
    window.add_menu_command(QStringLiteral("Run"), QStringLiteral("Two"), [] {});
    window.add_menu_command(QStringLiteral("Settings"), QStringLiteral("Three..."), [] {});
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    auto* bar = window.findChild<QMenuBar*>(QStringLiteral("menuBar"));
    ASSERT_NE(bar, nullptr);
    QStringList menus;
    for (QAction* action : bar->actions()) {
        menus << action->text();
    }
    // Menus stand in the order in which they were first named, so two names give two menus
    // although three commands were added.
    EXPECT_EQ(menus, (QStringList{QStringLiteral("Settings"), QStringLiteral("Run")}));
    EXPECT_EQ(bar->actions().front()->menu()->actions().size(), 2);

    const QWidget* content = child("content");
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->size(), QSize(qf::MainWindow::Width, qf::MainWindow::Height));
    EXPECT_GT(bar->height(), 0);
    EXPECT_EQ(content->y(), bar->height());
    // The window grows by the height of the menu bar. Keeping the old height would take that space
    // from the content and squeeze the frames.
    EXPECT_EQ(window.size(), QSize(qf::MainWindow::Width, qf::MainWindow::Height + bar->height()));

    first->trigger();
    EXPECT_EQ(chosen, 1);
}

TEST_F(MainWindowTest, ScreenshotOfTheWholeWindow)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The macro must expand to a string literal, because it is used inside QStringLiteral and
    // joined to the file name at compile time. mkpath also succeeds when the folder already
    // exists.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QUILLFORGE_SCREENSHOTS)));
    const QString file = QStringLiteral(QUILLFORGE_SCREENSHOTS "/main-window.png");
    // Removes the picture of an earlier run, so that the checks below can only pass on one written
    // now.
    QFile::remove(file);
    ASSERT_TRUE(window.grab().save(file, "PNG"));

    const QImage picture(file);
    ASSERT_FALSE(picture.isNull());
    // The saved picture is measured in device pixels and the window in logical ones, so on a
    // screen with a ratio of 2 the picture is twice as wide and twice as high.
    EXPECT_EQ(picture.size(), window.size() * window.devicePixelRatio());
}

} // namespace
