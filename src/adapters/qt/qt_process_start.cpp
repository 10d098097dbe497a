#include "adapters/qt/qt_process_start.h"

#include <QProcess>
#include <QString>
#include <QStringList>

namespace qf {

bool QtProcessStart::start_detached(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                                    const std::filesystem::path& working_folder)
{
    QStringList list;
    for (const auto& argument : arguments) {
        list << QString::fromStdString(argument);
    }
    QProcess process;
    process.setProgram(QString::fromStdString(program.string()));
    process.setArguments(list);
    process.setWorkingDirectory(QString::fromStdString(working_folder.string()));
    // The started program must not write into this one's console or wait on its input.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

} // namespace qf
