#include "app/running_copy.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace qf {

namespace {
constexpr const char* RaiseRequest = "raise\n";
constexpr int AnswerWaitMs = 1000;
} // namespace

QString running_copy_name(const std::filesystem::path& app_folder)
{
    // The folder's absolute path, hashed: socket names are short and may not hold "/".
    const QString folder = QDir(QString::fromStdString(app_folder.string())).absolutePath();
    const QByteArray hash = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("quillforge-") + QString::fromLatin1(hash);
}

RunningCopy::RunningCopy(const std::filesystem::path& app_folder, std::function<void()> on_raise)
    : m_server(new QLocalServer(this)), m_on_raise(std::move(on_raise))
{
    const QString name = running_copy_name(app_folder);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        // A name left by a copy that ended without closing it: this copy holds the folder's lock, so the
        // name is its to take.
        QLocalServer::removeServer(name);
        m_server->listen(name);
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains(QByteArrayLiteral("raise")) && m_on_raise) {
                    m_on_raise();
                }
            });
        }
    });
}

RunningCopy::~RunningCopy() = default;

bool RunningCopy::listening() const
{
    return m_server->isListening();
}

bool ask_running_copy_to_raise(const std::filesystem::path& app_folder)
{
    QLocalSocket socket;
    socket.connectToServer(running_copy_name(app_folder));
    if (!socket.waitForConnected(AnswerWaitMs)) {
        return false;
    }
    socket.write(RaiseRequest);
    const bool sent = socket.waitForBytesWritten(AnswerWaitMs);
    socket.disconnectFromServer();
    return sent;
}

} // namespace qf
