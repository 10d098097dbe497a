/*
 * Drives the WordPress settings dialog through its own widgets, looked up by object name, and
 * checks the ExtraSettings it hands back. Each test builds a dialog from a settings value and a
 * callable that takes a WordPressAccount and returns a ConnectionCheck, so the test itself decides
 * what a connection attempt answers. Edits go in through the widgets and come out through
 * settings(), so renaming a widget or rewording a choice breaks the lookups here. Widgets need a
 * QApplication to exist before the first test runs.
 */
#include "gui/wordpress_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace qf {
namespace {

constexpr const char* Password = "Ab12 Cd34 Ef56 Gh78 Ij90 Kl12";

// Builds a fresh value on each call, so a dialog's output can be compared with an untouched copy.
// api_model is filled although no test edits it through a widget: it shows that the dialog carries
// along settings it was not asked to change.
ExtraSettings saved()
{
    ExtraSettings settings;
    settings.api_model = "kept-as-it-was";
    settings.wordpress_site = "https://kitchen.example";
    settings.wordpress_user = "anna";
    settings.wordpress_password = Password;
    return settings;
}

TEST(WordPressDialog, ShowsTheSettingsWithoutThePasswordAndGivesThemBackChanged)
{
    WordPressDialog dialog(saved(), [](const WordPressAccount&) { return ConnectionCheck{}; });
    auto* password = dialog.findChild<QLineEdit*>("WordPressPassword");
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    // displayText() is what the field paints, after the echo mode is applied, while text() would
    // still hold the real password.
    EXPECT_NE(password->displayText().toStdString(), Password);
    // Looking for the first group alone also catches a label that shows just the start of the
    // password.
    for (const QLabel* label : dialog.findChildren<QLabel*>()) {
        EXPECT_FALSE(label->text().contains("Ab12")) << label->text().toStdString();
    }
    EXPECT_FALSE(dialog.findChild<QCheckBox*>("PublishAfterEachPage")->isChecked());
    EXPECT_EQ(dialog.findChild<QComboBox*>("PostStatus")->currentText(), "draft");
    // With nothing edited, the whole value must survive the trip into the widgets and back.
    EXPECT_EQ(dialog.settings(), saved());

    // The spaces around the address are dropped, but its trailing slash stays.
    dialog.findChild<QLineEdit*>("WordPressSite")->setText(" https://new.example/ ");
    dialog.findChild<QCheckBox*>("PublishAfterEachPage")->setChecked(true);
    dialog.findChild<QComboBox*>("PostStatus")->setCurrentText("pending");
    const ExtraSettings changed = dialog.settings();
    EXPECT_EQ(changed.wordpress_site, "https://new.example/");
    EXPECT_TRUE(changed.publish_after_each_page);
    EXPECT_EQ(changed.post_status, PostStatus::Pending);
    EXPECT_EQ(changed.api_model, "kept-as-it-was");
}

TEST(WordPressDialog, TheScheduleAndTheStoresRules)
{
    WordPressDialog dialog(saved(), [](const WordPressAccount&) { return ConnectionCheck{}; });
    auto* schedule = dialog.findChild<QGroupBox*>("Schedule");
    auto* first = dialog.findChild<QDateTimeEdit*>("FirstPostAt");
    ASSERT_NE(schedule, nullptr);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(schedule->isChecked());
    // saved() sets no first post time, so the field starts at nine o'clock tomorrow, local time.
    EXPECT_EQ(first->dateTime(), QDateTime(QDate::currentDate().addDays(1), QTime(9, 0)));
    EXPECT_EQ(dialog.findChild<QComboBox*>("ProductPictures")->currentText(), "copies on my site");
    EXPECT_TRUE(dialog.findChild<QLabel*>("PicturesNotice")->text().contains("licence"));
    EXPECT_EQ(dialog.findChild<QLineEdit*>("Disclosure")->text(), ExtraSettings::DefaultDisclosure);

    schedule->setChecked(true);
    first->setDateTime(QDateTime(QDate(2027, 1, 4), QTime(8, 30)));
    dialog.findChild<QSpinBox*>("ScheduleEvery")->setValue(12);
    dialog.findChild<QComboBox*>("ScheduleUnit")->setCurrentText("hours");
    dialog.findChild<QComboBox*>("ProductPictures")->setCurrentText("none");
    dialog.findChild<QLineEdit*>("Disclosure")->setText("  ");
    const ExtraSettings chosen = dialog.settings();
    EXPECT_TRUE(chosen.schedule_on);
    // The time is kept as text with zero-padded parts, year first, so 4 January 2027 at half past
    // eight becomes "2027-01-04 08:30".
    EXPECT_EQ(chosen.schedule_first, "2027-01-04 08:30");
    EXPECT_EQ(chosen.schedule_every, 12);
    EXPECT_EQ(chosen.schedule_unit, ScheduleUnit::Hours);
    EXPECT_EQ(chosen.picture_source, PictureSource::None);
    EXPECT_EQ(chosen.disclosure, ExtraSettings::DefaultDisclosure) << "an empty disclosure is the default one";

    // Feeding the result to a second dialog proves that the stored text and choices can be read
    // back without loss.
    WordPressDialog again(chosen, [](const WordPressAccount&) { return ConnectionCheck{}; });
    EXPECT_EQ(again.settings(), chosen);
}

TEST(WordPressDialog, TestConnectionAsksWithTheFieldsAsTypedAndShowsTheAnswer)
{
    // Declared before the dialog because the callable holds a reference to it, and locals are
    // destroyed in reverse order.
    WordPressAccount asked;
    WordPressDialog dialog(saved(), [&](const WordPressAccount& account) {
        asked = account;
        return ConnectionCheck{true, "Connected to Kitchen Reviews as Anna Berg"};
    });
    dialog.findChild<QLineEdit*>("WordPressUser")->setText("berta");
    // click() runs the connected slots before it returns, so the answer can be checked on the next
    // lines without waiting.
    dialog.findChild<QPushButton*>("TestConnection")->click();
    EXPECT_EQ(asked.user, "berta");
    EXPECT_EQ(asked.password, Password);
    EXPECT_EQ(dialog.connection_message(), "Connected to Kitchen Reviews as Anna Berg");

    dialog.findChild<QGroupBox*>("Schedule")->setChecked(true);
    dialog.show();
    dialog.adjustSize();
    // mkpath() also succeeds when the directory already exists, so repeated runs pass. The macro
    // must be a string literal, as it is joined to the file name at compile time.
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QUILLFORGE_SCREENSHOTS)));
    ASSERT_TRUE(dialog.grab().save(QStringLiteral(QUILLFORGE_SCREENSHOTS "/wordpress-dialog.png"), "PNG"));
}

// An address typed without a scheme gets "https://" as the main window's Start URL does; what is still not a
// web address is refused with a message, and the dialog stays open.
TEST(WordPressDialog, OkAddsHttpsAndRefusesASiteAddressThatIsNotAWebAddress)
{
    WordPressDialog dialog(ExtraSettings{}, [](const WordPressAccount&) { return ConnectionCheck{}; });
    auto* site = dialog.findChild<QLineEdit*>(QStringLiteral("WordPressSite"));
    struct Case
    {
        const char* typed;
        bool taken;
        const char* shown; // the field afterwards
    };
    const Case cases[] = {
        {"example.com", true, "https://example.com"},
        {" www.example.com/blog ", true, "https://www.example.com/blog"},
        {"https://example.com", true, "https://example.com"},
        {"http://127.0.0.1:8080", true, "http://127.0.0.1:8080"},
        {"", true, ""},
        {"ftp://example.com", false, "ftp://example.com"},
        {"file:///etc/passwd", false, "file:///etc/passwd"},
        {"my site", false, "https://my site"},
        {"https://", false, "https://"},
        {"https://example.com:port", false, "https://example.com:port"},
    };
    for (const Case& c : cases) {
        site->setText(QString::fromUtf8(c.typed));
        QString warning;
        // Queued before accept(), because a modal message box holds that call in its own event
        // loop. The timer fires inside that loop, notes the text and closes the box; without it
        // the test would hang on a refused address.
        QTimer::singleShot(0, [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(top); box != nullptr && box->isVisible()) {
                    warning = box->text();
                    box->accept();
                }
            }
        });
        // Clears the Accepted left by an earlier row, so a refusal is recognised by the result
        // staying Rejected.
        dialog.setResult(QDialog::Rejected);
        dialog.accept();
        // When no box opens, the timer is still pending here. It must run now, while the variable
        // it captured by reference is alive.
        QApplication::processEvents();
        EXPECT_EQ(dialog.result(), c.taken ? QDialog::Accepted : QDialog::Rejected) << c.typed;
        EXPECT_EQ(warning.isEmpty(), c.taken) << c.typed;
        EXPECT_EQ(site->text().toStdString(), c.shown);
        if (c.taken) {
            EXPECT_EQ(dialog.settings().wordpress_site, c.shown);
        } else {
            EXPECT_TRUE(warning.startsWith(QStringLiteral("The site address is not a web address"))) << c.typed;
        }
    }
}

// Test connection asks the site the address as it is taken, and shows it so in the field.
TEST(WordPressDialog, TestConnectionAsksTheAddressWithHttpsAdded)
{
    WordPressAccount asked;
    WordPressDialog dialog(saved(), [&](const WordPressAccount& account) {
        asked = account;
        return ConnectionCheck{};
    });
    dialog.findChild<QLineEdit*>("WordPressSite")->setText("kitchen.example");
    dialog.test_connection();
    EXPECT_EQ(asked.site, "https://kitchen.example");
    EXPECT_EQ(dialog.findChild<QLineEdit*>("WordPressSite")->text(), QStringLiteral("https://kitchen.example"));
}

// Each picture choice says in one line what it does and whether it keeps to the store's licence.
TEST(WordPressDialog, EachPictureChoiceHasItsOwnNote)
{
    WordPressDialog dialog(saved(), [](const WordPressAccount&) { return ConnectionCheck{}; });
    auto* choice = dialog.findChild<QComboBox*>("ProductPictures");
    auto* note = dialog.findChild<QLabel*>("PicturesNotice");
    // The exact count makes a newly added choice fail here until it gets its own row below.
    ASSERT_EQ(choice->count(), 3);
    const std::pair<const char*, const char*> cases[] = {
        {"copies on my site", "the store's licence does not allow it"},
        {"the store's picture address", "keeps to the licence"},
        {"none", "keeps to the licence"},
    };
    QStringList notes;
    for (const auto& [name, says] : cases) {
        choice->setCurrentText(QString::fromUtf8(name));
        EXPECT_TRUE(note->text().contains(QString::fromUtf8(says))) << name << ": " << note->text().toStdString();
        EXPECT_FALSE(note->text().contains('\n')) << name;
        // The tooltip of each item carries the same text as the note, so both must change
        // together.
        EXPECT_EQ(choice->itemData(choice->currentIndex(), Qt::ToolTipRole).toString(), note->text());
        notes << note->text();
    }
    // Two rows look for the same phrase, so only this step shows that all three notes differ: a
    // repeated one would leave two.
    notes.removeDuplicates();
    EXPECT_EQ(notes.size(), 3);
}

} // namespace
} // namespace qf
