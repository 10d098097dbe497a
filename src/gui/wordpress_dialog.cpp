#include "gui/wordpress_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace qf {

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
    m_outcome->setTextFormat(Qt::PlainText);
    test_row->addWidget(m_test);
    test_row->addWidget(m_outcome, 1);
    layout->addLayout(test_row);
    connect(m_test, &QPushButton::clicked, this, [this] { test_connection(); });

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    setMinimumWidth(520);
}

ExtraSettings WordPressDialog::settings() const
{
    ExtraSettings settings = m_settings;
    settings.wordpress_site = m_site->text().trimmed().toStdString();
    settings.wordpress_user = m_user->text().trimmed().toStdString();
    settings.wordpress_password = m_password->text().trimmed().toStdString();
    settings.publish_after_each_page = m_publish_after_each_page->isChecked();
    settings.post_status = static_cast<PostStatus>(m_status->currentData().toInt());
    return settings;
}

void WordPressDialog::test_connection()
{
    m_outcome->setText("Asking the site...");
    m_test->setEnabled(false);
    QApplication::processEvents();
    const ExtraSettings now = settings();
    const ConnectionCheck check = m_test_connection({now.wordpress_site, now.wordpress_user, now.wordpress_password});
    m_outcome->setText(QString::fromStdString(check.message));
    m_outcome->setStyleSheet(check.connected ? "color: #1b6e20;" : "color: #b00020;");
    m_test->setEnabled(true);
}

void WordPressDialog::accept()
{
    const QString site = m_site->text().trimmed();
    if (!site.isEmpty() && !site.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) &&
        !site.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
        QMessageBox::warning(this, QStringLiteral("Quillforge"),
                             QStringLiteral("The site address must begin with http:// or https://"));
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
