/*
 * Shows pages through qf::show_local_page in a real QWebEngineView and reads the outcome back from
 * the page with JavaScript. The fixture ties a profile, its page, the view and a request recorder
 * together, so that each test shows one page, reads DOM values through run(), and then asserts
 * that no address beyond file and data was requested. Loading and scripts are asynchronous, so
 * run() spins a local event loop until the answer arrives, which keeps the tests sequential.
 */
#include "adapters/webengine/local_pages.h"

#include "core/assembly/page_preview.h"

#include <QColor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

// Every address the page asks for, network or not.
class RequestLog : public QWebEngineUrlRequestInterceptor
{
public:
    // Records only: the request is neither blocked nor redirected, so the log reflects what the
    // page itself asked for.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override { urls << info.requestUrl(); }

    // The requests that would have gone out to a network.
    QStringList network() const
    {
        QStringList out;
        for (const QUrl& url : urls) {
            // Every scheme other than file and data counts as network, so even an address of some
            // internal scheme would make the tests fail.
            if (url.scheme() != QLatin1String("file") && url.scheme() != QLatin1String("data")) {
                out << url.toString();
            }
        }
        return out;
    }

    QList<QUrl> urls;
};

// A view on a profile of its own that records every request; no proxy and nothing to reach: the machine's
// network plays no part.
class LocalPagesTest : public ::testing::Test
{
protected:
    LocalPagesTest()
    {
        m_profile = new QWebEngineProfile(&m_holder); // off the record
        // The recorder is installed before the page exists, so that not even the first request
        // escapes the log.
        m_profile->setUrlRequestInterceptor(&requests);
        m_page = new QWebEnginePage(m_profile, &m_holder);
        view.setPage(m_page);
        view.resize(900, 700);
        view.show();
    }
    ~LocalPagesTest() override
    {
        // A page must be gone before its profile. Both are children of m_holder, which deletes its
        // children in the order they were added, profile first; so the view lets go of the page
        // and it is deleted here, ahead of m_holder.
        view.setPage(nullptr);
        delete m_page;
    }

    // The value of `script` in the page shown, as text.
    QString run(const QString& script)
    {
        QString result;
        QEventLoop done;
        // Bounds the wait: without an answer within 5 seconds the loop ends and the result stays
        // empty. With `done` as its context, the timer goes away together with the loop.
        QTimer::singleShot(5000, &done, &QEventLoop::quit);
        view.page()->runJavaScript(script, [&](const QVariant& value) {
            result = value.toString();
            done.quit();
        });
        done.exec();
        return result;
    }

    // Declared first and so destroyed last: the profile, deleted by m_holder, refers to this
    // recorder.
    RequestLog requests;
    QObject m_holder;
    QWebEngineProfile* m_profile = nullptr;
    QWebEnginePage* m_page = nullptr;
    QWebEngineView view;
};

TEST_F(LocalPagesTest, TheWelcomePageShowsFromTheShippedFileWithNoNetwork)
{
    QFile shipped(QStringLiteral(QUILLFORGE_DATA "/welcome.html"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    qf::WelcomeAddresses addresses;
    addresses.store = QStringLiteral("https://www.amazon.com");
    addresses.chat = QStringLiteral("https://chatgpt.com/");
    // An address is text in the page, never markup.
    addresses.guide = QStringLiteral("https://example.com/help?a=\"><b id=\"injected\">x</b>");
    QTemporaryDir folder;
    qf::show_local_page(view, qf::welcome_page(QString::fromUtf8(shipped.readAll()), addresses),
                        folder.path().toStdString());

    EXPECT_EQ(run(QStringLiteral("document.title")), QStringLiteral("Welcome to Quillforge"));
    // href gives the parsed address, which gains a slash when it has no path; textContent in the
    // checks below gives the text as it was put in.
    EXPECT_EQ(run(QStringLiteral("document.getElementById('store').href")), QStringLiteral("https://www.amazon.com/"));
    EXPECT_EQ(run(QStringLiteral("document.getElementById('chat').textContent")),
              QStringLiteral("https://chatgpt.com/"));
    EXPECT_EQ(run(QStringLiteral("document.getElementById('guide').textContent")), addresses.guide);
    // Had the quote and angle brackets of the guide address gone in unescaped, a <b> element with
    // this id would exist. String() turns the null into text that differs from run()'s empty
    // result.
    EXPECT_EQ(run(QStringLiteral("String(document.getElementById('injected'))")), QStringLiteral("null"));
    const QString text = run(QStringLiteral("document.body.innerText"));
    for (const char* part : {"Sign in", "ChatGPT Free", "Settings", "Build Pages", "Continue"}) {
        EXPECT_TRUE(text.contains(QString::fromLatin1(part))) << part;
    }
    EXPECT_TRUE(requests.network().isEmpty()) << requests.network().join(QLatin1Char(' ')).toStdString();
}

TEST_F(LocalPagesTest, APreviewShowsThePagesPicturesFromItsFolderAndAMissingOneAsMissing)
{
    QTemporaryDir final_output;
    // The width of 120 is what naturalWidth has to report once this picture has loaded.
    QImage picture(120, 80, QImage::Format_RGB32);
    picture.fill(QColor(200, 30, 30));
    ASSERT_TRUE(picture.save(final_output.filePath(QStringLiteral("1035-0.jpg")), "JPG"));
    // The picture addresses start with this prefix, which page_preview also receives. Only
    // 1035-0.jpg exists in final_output; 1035-1.jpg is never saved.
    const std::string folder = "https://example.com/wp-content/uploads/2024/04/";
    const std::string import_text = "<rss><channel><item><title><![CDATA[Best Speakers]]></title>"
                                    "<content:encoded><![CDATA[<p id=\"first\">Loud and small.</p>"
                                    "<img id=\"there\" src=\"" +
                                    folder + "1035-0.jpg\"><img id=\"missing\" src=\"" + folder +
                                    "1035-1.jpg\"><img id=\"remote\" src=\"https://example.com/tracker.gif\">"
                                    "<script>document.title = 'script ran';</script>"
                                    "]]></content:encoded></item></channel></rss>";
    const auto preview = qf::page_preview(import_text, folder);
    ASSERT_TRUE(preview);
    // The run left the pane zoomed out: the page shows at its natural size and the pane keeps its zoom.
    view.setZoomFactor(0.4);

    qf::show_local_page(view, QString::fromStdString(preview->html), final_output.path().toStdString());

    EXPECT_EQ(run(QStringLiteral("document.querySelector('h1').textContent")), QStringLiteral("Best Speakers"));
    EXPECT_EQ(run(QStringLiteral("document.getElementById('first').textContent")), QStringLiteral("Loud and small."));
    // Give the pictures their moment, then measure them.
    QEventLoop settle;
    QTimer::singleShot(300, &settle, &QEventLoop::quit);
    settle.exec();
    // naturalWidth is the file's own pixel width, whatever the zoom, and is 0 for a picture that
    // did not load.
    EXPECT_EQ(run(QStringLiteral("String(document.getElementById('there').naturalWidth)")), QStringLiteral("120"));
    EXPECT_EQ(run(QStringLiteral("String(document.getElementById('missing').naturalWidth)")), QStringLiteral("0"));
    EXPECT_EQ(run(QStringLiteral("String(document.getElementById('remote').naturalWidth)")), QStringLiteral("0"));
    // The title is the item's own; the script in the content would have replaced it with "script
    // ran". Scripts sent by run() still work.
    EXPECT_EQ(run(QStringLiteral("document.title")), QStringLiteral("Best Speakers")) << "no script of the page runs";
    // The root element's zoom cancels the pane's: 1 / 0.4 = 2.5, so the page appears at natural
    // size while zoomFactor stays 0.4.
    EXPECT_EQ(run(QStringLiteral("getComputedStyle(document.documentElement).zoom")), QStringLiteral("2.5"));
    EXPECT_DOUBLE_EQ(view.zoomFactor(), 0.4);
    EXPECT_TRUE(requests.network().isEmpty()) << requests.network().join(QLatin1Char(' ')).toStdString();
}

} // namespace
