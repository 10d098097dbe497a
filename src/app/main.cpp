// The program's entry: the application object and the program in its own folder.

#include "app/program.h"

#include <QApplication>
#include <QFileInfo>

int main(int argc, char* argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quillforge"));
    QApplication::setApplicationVersion(QStringLiteral(QUILLFORGE_VERSION));

    // Every working file, template and result lives beside the program.
    qf::ProgramOptions options;
    options.app_folder = QCoreApplication::applicationDirPath().toStdString();
    options.version_text = QUILLFORGE_VERSION;
    options.program_name = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName().toStdString();
    qf::Program program(std::move(options));
    if (!program.start()) {
        return 1; // another copy runs in this folder and has been brought to the front
    }
    return QApplication::exec();
}
