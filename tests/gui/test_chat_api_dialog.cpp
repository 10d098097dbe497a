// "Chat API...": the fields start from the settings, give them back as the user leaves them, keep every
// other setting, and refuse an address that is not a web address.

#include "gui/chat_api_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using qf::ApiEndpoint;
using qf::ChatApiDialog;
using qf::ExtraSettings;

// Finds a child by both object name and Qt class, so a field that keeps its name but changes its
// class counts as missing. The failure message then carries the name that was looked for.
template <typename Widget> Widget* field(ChatApiDialog& dialog, const char* name)
{
    auto* found = dialog.findChild<Widget*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
}

TEST(ChatApiDialog, ShowsTheSettingsAndGivesBackTheEditedOnesKeepingTheRest)
{
    // The WordPress values have no counterpart among the four fields edited here. Setting them
    // lets the whole-struct comparisons below show that settings() carries them through instead of
    // starting from a blank ExtraSettings.
    ExtraSettings current;
    current.wordpress_site = "https://reviews.example.org";
    current.wordpress_password = "abcd efgh";
    current.requests_at_a_time = 3;
    ChatApiDialog dialog(current, QStringLiteral("https://api.openai.com"));
    auto* endpoint = field<QComboBox>(dialog, "ApiEndpoint");
    auto* model = field<QLineEdit>(dialog, "ApiModel");
    auto* address = field<QLineEdit>(dialog, "ApiAddress");
    auto* requests = field<QSpinBox>(dialog, "RequestsAtATime");

    EXPECT_EQ(endpoint->currentText(), QStringLiteral("Completions (/v1/completions)"));
    EXPECT_EQ(model->placeholderText(), QStringLiteral("gpt-3.5-turbo-instruct"));
    EXPECT_EQ(address->placeholderText(), QStringLiteral("https://api.openai.com"));
    EXPECT_EQ(requests->value(), 3);
    EXPECT_EQ(requests->maximum(), 8);
    EXPECT_EQ(dialog.settings(), current) << "nothing changed until the user edits";

    endpoint->setCurrentIndex(1);
    EXPECT_EQ(endpoint->currentText(), QStringLiteral("Chat completions (/v1/chat/completions)"));
    EXPECT_EQ(model->placeholderText(), QStringLiteral("gpt-4o-mini"));
    // The blanks around the name are deliberate: " llama3 " has to come back as "llama3" in the
    // expected settings, so the dialog trims what was typed.
    model->setText(QStringLiteral(" llama3 "));
    address->setText(QStringLiteral("http://127.0.0.1:11434"));
    requests->setValue(4);

    ExtraSettings expected = current;
    expected.api_endpoint = ApiEndpoint::ChatCompletions;
    expected.api_model = "llama3";
    expected.api_address = "http://127.0.0.1:11434";
    expected.requests_at_a_time = 4;
    EXPECT_EQ(dialog.settings(), expected);

    dialog.show();
    ASSERT_TRUE(QDir().mkpath(QStringLiteral(QUILLFORGE_SCREENSHOTS)));
    ASSERT_TRUE(dialog.grab().save(QStringLiteral(QUILLFORGE_SCREENSHOTS "/chat-api-dialog.png"), "PNG"));
}

TEST(ChatApiDialog, OkRefusesAnAddressThatIsNotAWebAddress)
{
    ChatApiDialog dialog(ExtraSettings{}, QStringLiteral("https://api.openai.com"));
    field<QLineEdit>(dialog, "ApiAddress")->setText(QStringLiteral("file:///etc/passwd"));
    QString warning;
    // The timer must be set before accept(), because the warning box holds accept() until somebody
    // closes it. The timer fires in the event loop that runs while the box is open, copies its
    // text and presses on, which lets accept() return.
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* box = qobject_cast<QMessageBox*>(top); box != nullptr && box->isVisible()) {
                warning = box->text();
                box->accept();
            }
        }
    });
    dialog.accept();
    // Rejected is also the result of a dialog that has not finished, so this shows that the
    // refused OK left the dialog unfinished. The same dialog then accepts a corrected address.
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
    EXPECT_EQ(warning, QStringLiteral("The service address must begin with http:// or https://"));

    field<QLineEdit>(dialog, "ApiAddress")->setText(QStringLiteral("https://llm.example.org/"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
