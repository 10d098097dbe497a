/*
 * Puts the WordPress part of the program's settings on screen and reads it back. The constructor
 * keeps a copy of the settings it is given and fills the widgets from them; settings() starts from
 * that copy and overwrites the fields the dialog edits, so the rest passes through unchanged. The
 * connection test and OK both rewrite the site field through site_address() first, so that the
 * user sees the address in use. Nothing is written to disk here: the result leaves through
 * settings().
 */
#include "gui/wordpress_dialog.h"

#include <QApplication>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>

namespace qf {

namespace {

// One format parses the saved first slot, shows it and writes it back, so a slot such as
// "2031-05-04 09:30" survives the round trip; seconds are not kept.
constexpr const char* SlotFormat = "yyyy-MM-dd HH:mm";

// Each picture choice's note, shown under the choice: what it does, and whether it keeps to the store's
// licence, which does not allow its pictures to be stored on or served from one's own site.
struct PictureChoice
{
    // Kept as the item's data, so the order of the list below can change without changing what is
    // saved.
    PictureSource source;
    const char* name;
    const char* note;
};
constexpr PictureChoice PictureChoices[] = {
    {PictureSource::Copies, "copies on my site",
     "Copies each picture to your site, as pages have always been made: the store's licence does not allow it "
     "(accounts have been closed for it), at your own risk."},
    {PictureSource::StoreAddress, "the store's picture address",
     "Shows each picture from the store's own address, kept when the product is read: keeps to the licence. "
     "Choose it before building the pages."},
    {PictureSource::None, "none",
     "No product pictures on the pages: keeps to the licence. Set a featured image yourself."},
};

} // namespace

WordPressDialog::WordPressDialog(const ExtraSettings& settings,
                                 std::function<ConnectionCheck(const WordPressAccount&)> tester, QWidget* parent)
    : QDialog(parent), m_settings(settings), m_test_connection(std::move(tester))
{
    setWindowTitle("WordPress");
    setObjectName("WordPressDialog");
    auto* layout = new QVBoxLayout(this);
    auto* intro = new QLabel("Publish each finished page and its pictures straight to your WordPress site "
                             "(WordPress 5.6 or later). Make an application password under Users, Profile, "
                             "Application Passwords in the site's admin.");
    intro->setWordWrap(true);
    layout->addWidget(intro);

    auto* form = new QFormLayout;
    m_site = new QLineEdit(QString::fromStdString(settings.wordpress_site));
    m_site->setObjectName("WordPressSite");
    m_site->setPlaceholderText("https://example.com");
    m_user = new QLineEdit(QString::fromStdString(settings.wordpress_user));
    m_user->setObjectName("WordPressUser");
    m_password = new QLineEdit(QString::fromStdString(settings.wordpress_password));
    m_password->setObjectName("WordPressPassword");
    // Dots only; a password field also refuses to copy its text out.
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setPlaceholderText("xxxx xxxx xxxx xxxx xxxx xxxx");
    m_publish_after_each_page = new QCheckBox("Publish to WordPress after each page");
    m_publish_after_each_page->setObjectName("PublishAfterEachPage");
    m_publish_after_each_page->setChecked(settings.publish_after_each_page);
    m_status = new QComboBox;
    m_status->setObjectName("PostStatus");
    // The enum value travels as item data, and settings() casts it back, so neither the label nor
    // the position of an item matters to what is saved.
    for (const PostStatus status : {PostStatus::Draft, PostStatus::Pending, PostStatus::Publish}) {
        m_status->addItem(status_name(status), static_cast<int>(status));
    }
    m_status->setCurrentIndex(m_status->findData(static_cast<int>(settings.post_status)));
    form->addRow("Site address:", m_site);
    form->addRow("User name:", m_user);
    form->addRow("Application password:", m_password);
    form->addRow("Status of new posts:", m_status);
    form->addRow(QString{}, m_publish_after_each_page);
    layout->addLayout(form);

    auto* test_row = new QHBoxLayout;
    m_test = new QPushButton("Test connection");
    m_test->setObjectName("TestConnection");
    m_outcome = new QLabel;
    m_outcome->setObjectName("ConnectionOutcome");
    m_outcome->setWordWrap(true);
    // The message comes from outside the dialog; plain text keeps QLabel from taking tags in it
    // for markup.
    m_outcome->setTextFormat(Qt::PlainText);
    test_row->addWidget(m_test);
    test_row->addWidget(m_outcome, 1);
    layout->addLayout(test_row);
    connect(m_test, &QPushButton::clicked, this, [this] { test_connection(); });

    // Posts spread over the days ahead.
    m_schedule = new QGroupBox("Spread posts over the days ahead");
    m_schedule->setObjectName("Schedule");
    m_schedule->setCheckable(true);
    m_schedule->setChecked(settings.schedule_on);
    auto* schedule_box = new QVBoxLayout(m_schedule);
    auto* schedule_form = new QFormLayout;
    schedule_box->addLayout(schedule_form);
    m_first_post = new QDateTimeEdit;
    m_first_post->setObjectName("FirstPostAt");
    m_first_post->setDisplayFormat(SlotFormat);
    m_first_post->setCalendarPopup(true);
    // An empty or malformed saved text gives an invalid date, and the field then starts at nine
    // tomorrow. settings() compares with that same default, so the two must change together.
    QDateTime first = QDateTime::fromString(QString::fromStdString(settings.schedule_first), SlotFormat);
    if (!first.isValid()) {
        first = QDateTime(QDate::currentDate().addDays(1), QTime(9, 0));
    }
    m_first_post->setDateTime(first);
    m_every = new QSpinBox;
    m_every->setObjectName("ScheduleEvery");
    // The range goes first: a spin box starts with 0 to 99 and clamps what it is given, so a saved
    // 150 would otherwise become 99.
    m_every->setRange(1, 999);
    m_every->setValue(std::max(1, settings.schedule_every));
    m_unit = new QComboBox;
    m_unit->setObjectName("ScheduleUnit");
    m_unit->addItem("days", static_cast<int>(ScheduleUnit::Days));
    m_unit->addItem("hours", static_cast<int>(ScheduleUnit::Hours));
    m_unit->setCurrentIndex(m_unit->findData(static_cast<int>(settings.schedule_unit)));
    auto* every_row = new QHBoxLayout;
    every_row->addWidget(m_every);
    every_row->addWidget(m_unit);
    every_row->addStretch(1);
    schedule_form->addRow("First post at:", m_first_post);
    schedule_form->addRow("Then one every:", every_row);
    auto* schedule_note = new QLabel("Each page published waits for the next free slot after the posts scheduled on "
                                     "the site, and keeps it when published again. Times are the site's own.");
    schedule_note->setWordWrap(true);
    schedule_box->addWidget(schedule_note);
    layout->addWidget(m_schedule);

    // The store's rules: where the pictures come from, and the disclosure.
    auto* rules = new QGroupBox("Pictures and disclosure");
    auto* rules_box = new QVBoxLayout(rules);
    auto* rules_form = new QFormLayout;
    auto* disclosure_form = new QFormLayout;
    m_pictures = new QComboBox;
    m_pictures->setObjectName("ProductPictures");
    for (const PictureChoice& choice : PictureChoices) {
        m_pictures->addItem(choice.name, static_cast<int>(choice.source));
        // The item just added is the last, hence count() - 1. The note goes in the tooltip role,
        // where Qt shows it on hovering and show_note reads it for the label.
        m_pictures->setItemData(m_pictures->count() - 1, QString::fromUtf8(choice.note), Qt::ToolTipRole);
    }
    m_pictures->setCurrentIndex(m_pictures->findData(static_cast<int>(settings.picture_source)));
    auto* notice = new QLabel;
    notice->setObjectName("PicturesNotice");
    notice->setWordWrap(true);
    // Called once by hand, because the saved choice is selected before the signal is connected.
    // Passing the label as the connection's context ends the connection when the label is
    // destroyed.
    const auto show_note = [this, notice] { notice->setText(m_pictures->currentData(Qt::ToolTipRole).toString()); };
    show_note();
    connect(m_pictures, &QComboBox::currentIndexChanged, notice, show_note);
    m_disclosure = new QLineEdit(QString::fromStdString(settings.disclosure));
    m_disclosure->setObjectName("Disclosure");
    m_disclosure->setPlaceholderText(ExtraSettings::DefaultDisclosure);
    rules_form->addRow("Product pictures:", m_pictures);
    disclosure_form->addRow("Disclosure:", m_disclosure);
    rules_box->addLayout(rules_form);
    rules_box->addWidget(notice);
    rules_box->addLayout(disclosure_form);
    layout->addWidget(rules);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    // QDialog::accept is virtual, so OK reaches the override below with its address check, not the
    // base version.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(600);
    // A wrapped label inside a group box is not always given the height its lines need: each asks for it.
    schedule_note->setMinimumHeight(schedule_note->heightForWidth(540));
    // The picture note as high as the longest of the notes, so that the dialog keeps its size as the choice
    // changes.
    int note_height = 0;
    // Each note is put in the label in turn to measure it, which leaves the last one showing;
    // show_note() then restores the chosen one.
    for (int i = 0; i < m_pictures->count(); ++i) {
        notice->setText(m_pictures->itemData(i, Qt::ToolTipRole).toString());
        note_height = std::max(note_height, notice->heightForWidth(540));
    }
    show_note();
    notice->setMinimumHeight(note_height);
}

// Reads the widgets without changing them: the site comes out normalised even when the field still
// shows what was typed.
ExtraSettings WordPressDialog::settings() const
{
    ExtraSettings settings = m_settings;
    settings.wordpress_site = site_address(m_site->text().toStdString());
    settings.wordpress_user = m_user->text().trimmed().toStdString();
    settings.wordpress_password = m_password->text().trimmed().toStdString();
    settings.publish_after_each_page = m_publish_after_each_page->isChecked();
    settings.post_status = static_cast<PostStatus>(m_status->currentData().toInt());
    settings.schedule_on = m_schedule->isChecked();
    const std::string first = m_first_post->dateTime().toString(SlotFormat).toStdString();
    // The first slot is kept only once chosen: untouched, the dialog changes nothing.
    if (settings.schedule_on ||
        first != QDateTime(QDate::currentDate().addDays(1), QTime(9, 0)).toString(SlotFormat).toStdString()) {
        // A slot saved earlier comes back as the same text even with the schedule off. Without a
        // saved slot and with the schedule off, the field shows tomorrow at 09:00, the comparison
        // finds it equal, and schedule_first stays as it was.
        settings.schedule_first = first;
    }
    settings.schedule_every = m_every->value();
    settings.schedule_unit = static_cast<ScheduleUnit>(m_unit->currentData().toInt());
    settings.picture_source = static_cast<PictureSource>(m_pictures->currentData().toInt());
    const std::string disclosure = m_disclosure->text().trimmed().toStdString();
    settings.disclosure = disclosure.empty() ? ExtraSettings::DefaultDisclosure : disclosure;
    return settings;
}

// Blocks until the tester returns. The address is normalised first, so the field shows the one
// tested; the account is taken through settings(), so blanks are trimmed as they would be on
// saving.
void WordPressDialog::test_connection()
{
    show_site_address();
    m_outcome->setText("Asking the site...");
    // Disabled before events are processed, so that a click waiting in the queue cannot start a
    // second test inside this one.
    m_test->setEnabled(false);
    // Lets the label and the button repaint before the call below holds up the event loop.
    QApplication::processEvents();
    const ExtraSettings now = settings();
    const ConnectionCheck check = m_test_connection({now.wordpress_site, now.wordpress_user, now.wordpress_password});
    m_outcome->setText(QString::fromStdString(check.message));
    m_outcome->setStyleSheet(check.connected ? "color: #1b6e20;" : "color: #b00020;");
    m_test->setEnabled(true);
}

void WordPressDialog::show_site_address()
{
    const QString site = QString::fromStdString(site_address(m_site->text().toStdString()));
    // setText() moves the cursor to the end and clears the undo history, so it is called only when
    // the text differs.
    if (site != m_site->text()) {
        m_site->setText(site);
    }
}

// The field is rewritten before the check, so "example.com" is judged with its scheme in place.
// Returning without calling the base accept() is what keeps the dialog open.
void WordPressDialog::accept()
{
    show_site_address();
    const std::string site = m_site->text().toStdString();
    if (!site.empty() && !is_web_address(site)) {
        QMessageBox::warning(this, QStringLiteral("Quillforge"),
                             QStringLiteral("The site address is not a web address: type it as "
                                            "https://www.example.com, with WordPress's folder if it lives in one."));
        m_site->setFocus(Qt::OtherFocusReason);
        return;
    }
    QDialog::accept();
}

QString WordPressDialog::connection_message() const
{
    return m_outcome->text();
}

} // namespace qf
