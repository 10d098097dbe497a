#pragma once

#include "core/settings/extra_settings.h"

#include <QDialog>
#include <QString>

class QComboBox;
class QLineEdit;
class QSpinBox;

namespace qf {

// "Chat API...": the endpoint kind, the model, the service address and the requests at a time of the API
// back-end. Starts from `current`; settings() gives `current` with this dialog's fields as the user left
// them (every other setting unchanged). An empty model or address means the default, shown greyed in
// the box: the endpoint's default model, and `default_address` (addresses.txt's completion-api-host).
class ChatApiDialog final : public QDialog
{
public:
    ChatApiDialog(const ExtraSettings& current, const QString& default_address, QWidget* parent = nullptr);

    ExtraSettings settings() const;

    // The captions of the endpoint kinds, in the order of the endpoint box.
    static QString endpoint_caption(ApiEndpoint endpoint);

    void accept() override;

private:
    void show_default_model();

    ExtraSettings m_current;
    QComboBox* m_endpoint = nullptr;
    QLineEdit* m_model = nullptr;
    QLineEdit* m_address = nullptr;
    QSpinBox* m_requests = nullptr;
};

} // namespace qf
