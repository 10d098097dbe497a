#pragma once

#include "core/publish/wordpress_client.h"
#include "core/settings/extra_settings.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QComboBox;
class QDateTimeEdit;
class QGroupBox;
class QSpinBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace qf {

// "WordPress...": the site, the user and the application password, publishing after each page and the
// posts' status, with "Test connection"; the schedule that spreads posts over the days ahead; where the
// product pictures come from and the disclosure. The password field never shows its text.
class WordPressDialog final : public QDialog
{
    // Its own meta-object: the window and the tests find the open dialog by its type (findChild,
    // qobject_cast), which Qt answers only for a class with one.
    Q_OBJECT

public:
    // `test_connection` asks the site who the account is (it may take a few seconds).
    WordPressDialog(const ExtraSettings& settings, std::function<ConnectionCheck(const WordPressAccount&)> tester,
                    QWidget* parent = nullptr);

    // The settings given, with the dialog's fields in their WordPress part.
    ExtraSettings settings() const;

    // OK: a site address typed without a scheme gets "https://"; one that is still not a web address (the
    // application password would go elsewhere) is refused, saying so and leaving the dialog open; an empty
    // address is taken (publishing has no site).
    void accept() override;

    // Runs "Test connection" and shows its outcome.
    void test_connection();
    QString connection_message() const;

private:
    // The site field as requests take it ("https://" before an address typed without a scheme).
    void show_site_address();

    ExtraSettings m_settings;
    std::function<ConnectionCheck(const WordPressAccount&)> m_test_connection;
    QLineEdit* m_site = nullptr;
    QLineEdit* m_user = nullptr;
    QLineEdit* m_password = nullptr;
    QCheckBox* m_publish_after_each_page = nullptr;
    QComboBox* m_status = nullptr;
    QPushButton* m_test = nullptr;
    QLabel* m_outcome = nullptr;
    // The schedule.
    QGroupBox* m_schedule = nullptr;
    QDateTimeEdit* m_first_post = nullptr;
    QSpinBox* m_every = nullptr;
    QComboBox* m_unit = nullptr;
    // The store's rules.
    QComboBox* m_pictures = nullptr;
    QLineEdit* m_disclosure = nullptr;
};

} // namespace qf
