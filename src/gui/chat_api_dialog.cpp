/*
 * A modal-style form over a copy of the settings. The constructor fills the fields from that copy,
 * accepting checks the address before the dialog closes, and the caller then reads the result from
 * settings(). Nothing is saved here. The endpoint box and the endpoint array share one order,
 * which ties the chosen index to its value.
 */
#include "gui/chat_api_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace qf {

namespace {

// The position here is the index in the endpoint box; a change of order or length must be carried
// into the constructor's 1 : 0 choice and the clamps to 0..1.
constexpr ApiEndpoint Endpoints[] = {ApiEndpoint::Completions, ApiEndpoint::ChatCompletions};

// Only a web address may become the service address: anything else would send the API key elsewhere.
bool web_address(const QString& address)
{
    return address.isEmpty() || address.startsWith(QStringLiteral("http://")) ||
           address.startsWith(QStringLiteral("https://"));
}

} // namespace

QString ChatApiDialog::endpoint_caption(ApiEndpoint endpoint)
{
    return endpoint == ApiEndpoint::ChatCompletions ? QStringLiteral("Chat completions (/v1/chat/completions)")
                                                    : QStringLiteral("Completions (/v1/completions)");
}

ChatApiDialog::ChatApiDialog(const ExtraSettings& current, const QString& default_address, QWidget* parent)
    : QDialog(parent), m_current(current)
{
    setObjectName(QStringLiteral("ChatApiDialog"));
    setWindowTitle(QStringLiteral("Chat API"));

    m_endpoint = new QComboBox(this);
    m_endpoint->setObjectName(QStringLiteral("ApiEndpoint"));
    for (const ApiEndpoint endpoint : Endpoints) {
        m_endpoint->addItem(endpoint_caption(endpoint));
    }
    m_endpoint->setCurrentIndex(current.api_endpoint == ApiEndpoint::ChatCompletions ? 1 : 0);

    m_model = new QLineEdit(QString::fromStdString(current.api_model), this);
    m_model->setObjectName(QStringLiteral("ApiModel"));
    m_address = new QLineEdit(QString::fromStdString(current.api_address), this);
    m_address->setObjectName(QStringLiteral("ApiAddress"));
    m_address->setPlaceholderText(default_address);
    m_requests = new QSpinBox(this);
    m_requests->setObjectName(QStringLiteral("RequestsAtATime"));
    m_requests->setRange(1, ExtraSettings::MaxRequestsAtATime);
    // A stored count outside the range is pulled to the nearest limit, so 0 shows as 1.
    m_requests->setValue(std::clamp(current.requests_at_a_time, 1, ExtraSettings::MaxRequestsAtATime));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Endpoint:"), m_endpoint);
    form->addRow(QStringLiteral("Model:"), m_model);
    form->addRow(QStringLiteral("Service address:"), m_address);
    form->addRow(QStringLiteral("Requests at a time:"), m_requests);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // accept() is virtual, so this connection reaches the override below and its address check.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);

    connect(m_endpoint, &QComboBox::currentIndexChanged, this, [this] { show_default_model(); });
    // The index was set before the signal was connected, so the first placeholder needs this
    // direct call.
    show_default_model();
}

void ChatApiDialog::show_default_model()
{
    // currentIndex() is -1 when nothing is selected; the clamp keeps the array access in range.
    const ApiEndpoint endpoint = Endpoints[std::clamp(m_endpoint->currentIndex(), 0, 1)];
    // Only the placeholder changes: a model the user typed survives a switch of endpoint, and an
    // empty box still reads as empty in settings().
    m_model->setPlaceholderText(QString::fromStdString(ExtraSettings::default_model(endpoint)));
}

ExtraSettings ChatApiDialog::settings() const
{
    // Starting from the stored copy carries along the settings this dialog does not show.
    ExtraSettings chosen = m_current;
    chosen.api_endpoint = Endpoints[std::clamp(m_endpoint->currentIndex(), 0, 1)];
    chosen.api_model = m_model->text().trimmed().toStdString();
    chosen.api_address = m_address->text().trimmed().toStdString();
    chosen.requests_at_a_time = m_requests->value();
    return chosen;
}

void ChatApiDialog::accept()
{
    if (!web_address(m_address->text().trimmed())) {
        QMessageBox::warning(this, QStringLiteral("Quillforge"),
                             QStringLiteral("The service address must begin with http:// or https://"));
        // Returning without calling the base class keeps the dialog open with the user's input, so
        // the address can be corrected.
        return;
    }
    QDialog::accept();
}

} // namespace qf
