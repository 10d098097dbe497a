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

void show_local_page(QWebEngineView& view, const QString& html, const std::filesystem::path& base_folder,
                     int timeout_ms)
{
    QString base = QString::fromStdString(base_folder.generic_string());
    if (!base.endsWith(QLatin1Char('/'))) {
        base += QLatin1Char('/');
    }
    // The runs zoom the pane out for the store and the chat; the page undoes that on itself rather than
    // changing the pane's zoom, which the run's next page relies on.
    QString page = html;
    if (const double zoom = view.zoomFactor(); zoom > 0.0 && qAbs(zoom - 1.0) > 0.001) {
        const QString style = QStringLiteral("<style>html{zoom:%1}</style>").arg(1.0 / zoom, 0, 'f', 4);
        const qsizetype head_end = page.indexOf(QStringLiteral("</head>"), 0, Qt::CaseInsensitive);
        page.insert(head_end >= 0 ? head_end : 0, style);
    }
    QEventLoop loaded;
    QTimer::singleShot(timeout_ms, &loaded, &QEventLoop::quit);
    const auto finished = QObject::connect(view.page(), &QWebEnginePage::loadFinished, &loaded, &QEventLoop::quit);
    view.setHtml(page, QUrl::fromLocalFile(base));
    loaded.exec();
    QObject::disconnect(finished);
}

} // namespace qf
