#pragma once

// One copy of the program per folder: the copy that holds the folder's lock answers the later ones, which
// ask it to bring its window to the front and end without touching the folder's files.

#include <QObject>
#include <QString>

#include <filesystem>
#include <functional>

class QLocalServer;

namespace qf {

// The local socket name of the copy running in `app_folder`: the same for every copy started there.
QString running_copy_name(const std::filesystem::path& app_folder);

// The running copy's side: calls `on_raise` each time a later copy asks for the window.
class RunningCopy final : public QObject
{
public:
    RunningCopy(const std::filesystem::path& app_folder, std::function<void()> on_raise);
    ~RunningCopy() override;
    RunningCopy(const RunningCopy&) = delete;
    RunningCopy& operator=(const RunningCopy&) = delete;

    // False when the name could not be taken; the program runs on without being found.
    bool listening() const;

private:
    QLocalServer* m_server;
    std::function<void()> m_on_raise;
};

// A later copy's side: asks the copy running in `app_folder` to bring its window to the front; false when
// none answered within a second.
bool ask_running_copy_to_raise(const std::filesystem::path& app_folder);

} // namespace qf
