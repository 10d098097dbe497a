#include "adapters/webengine/local_pages.h"

#include <QEventLoop>
#include <QTimer>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace qf {

QString welcome_page(const QString& page, const WelcomeAddresses& addresses)
{
    QString filled = page;
    filled.replace(QStringLiteral("{{store}}"), addresses.store.toHtmlEscaped());
    filled.replace(QStringLiteral("{{chat}}"), addresses.chat.toHtmlEscaped());
    filled.replace(QStringLiteral("{{guide}}"), addresses.guide.toHtmlEscaped());
    return filled;
}

bool shows_nothing(const QWebEngineView& view)
{
    const QUrl shown = view.url();
    return shown.isEmpty() || shown == QUrl(QStringLiteral("about:blank"));
}

void show_local_page(QWebEngineView& view, const QString& html, const std::filesystem::path& base_folder,
                     int timeout_ms)
{
    QString base = QString::fromStdString(base_folder.generic_string());
    if (!base.endsWith(QLatin1Char('/'))) {
        base += QLatin1Char('/');
    }
    QEventLoop loaded;
    QTimer::singleShot(timeout_ms, &loaded, &QEventLoop::quit);
    const auto finished = QObject::connect(view.page(), &QWebEnginePage::loadFinished, &loaded, &QEventLoop::quit);
    view.setHtml(html, QUrl::fromLocalFile(base));
    loaded.exec();
    QObject::disconnect(finished);
}

} // namespace qf
