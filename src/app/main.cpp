// The program's entry: the application object and the program in its own folder.

#include "app/app_folder.h"
#include "app/program.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

#include <cstdio>

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillforge"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLFORGE_VERSION));

    // Every working file, template and result lives in the AppFolder: beside the program, or for a program
    // installed system-wide the user's own folder, laid out from the shipped files.
    const qf::AppFolderChoice folder = qf::choose_app_folder(
        QCoreApplication::applicationDirPath().toStdString(),
        qEnvironmentVariable("QUILLFORGE_APP_FOLDER").toStdString(), QDir::homePath().toStdString());
    if (!folder.shared_folder.empty()) {
        // The installed program's desktop entry: Wayland compositors match the window to it by this name.
        QGuiApplication::setDesktopFileName(QStringLiteral("app.quillforge.Quillforge"));
        const std::string failed = qf::lay_out_app_folder(folder.shared_folder, folder.app_folder);
        if (!failed.empty()) {
            const QString message =
                QStringLiteral("Quillforge cannot lay out its folder %1: %2")
                    .arg(QString::fromStdString(folder.app_folder.string()), QString::fromStdString(failed));
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
            QMessageBox::critical(nullptr, QStringLiteral("Quillforge"), message);
            return 1;
        }
    }
    qf::ProgramOptions options;
    options.app_folder = folder.app_folder;
    options.version_text = QUILLFORGE_VERSION;
    options.program_name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
    qf::Program program(std::move(options));
    if (!program.start()) {
        return 1; // another copy runs in this folder and has been brought to the front
    }
    return QApplication::exec();
}
