// quillforge-guide README.md guide.html: the user's guide as one HTML page, made from the README at build
// time, so that the program can show it with no network. Pictures keep their relative addresses
// (docs/images/...), which the installed guide finds beside it.

#include <QFile>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdio>

int main(int argc, char* argv[])
{
    QGuiApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: quillforge-guide README.md guide.html\n");
        return 2;
    }
    QFile source(QString::fromLocal8Bit(argv[1]));
    if (!source.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "quillforge-guide: cannot read %s\n", argv[1]);
        return 1;
    }
    QTextDocument document;
    document.setMarkdown(QString::fromUtf8(source.readAll()), QTextDocument::MarkdownDialectGitHub);
    QString html = document.toHtml();
    // A readable column and pictures that fit it, in the pane and in a desktop browser alike.
    html.replace(QStringLiteral("<head>"),
                 QStringLiteral("<head><title>Quillforge guide</title><style>body{max-width:52em;margin:1em auto;"
                                "padding:0 1em;font-family:sans-serif;line-height:1.4}img{max-width:100%}"
                                "pre{white-space:pre-wrap}</style>"));
    QFile target(QString::fromLocal8Bit(argv[2]));
    if (!target.open(QIODevice::WriteOnly | QIODevice::Truncate) || target.write(html.toUtf8()) < 0) {
        std::fprintf(stderr, "quillforge-guide: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
