#pragma once

// What the benchmarks that drive the real window share: reading its log, typing into its fields, and the
// environment they set when the caller has not.

#include "gui/main_window.h"

#include <QLineEdit>
#include <QListWidget>

#include <string>

namespace qf::bench {

// Whether the window's log holds a line whose message (after its number and blank) is `message`.
inline bool log_holds(const MainWindow& window, const std::string& message)
{
    const auto* list = window.findChild<QListWidget*>(object_name(controls::ActivityLog));
    const QString wanted = QString::fromStdString(message);
    for (int i = 0; i < list->count(); ++i) {
        const QString item = list->item(i)->text();
        if (item.mid(item.indexOf(QLatin1Char(' ')) + 1) == wanted) {
            return true;
        }
    }
    return false;
}

// Types `value` into the field behind `box`, as the user would.
inline void type(MainWindow& window, controls::TextBox box, const std::string& value)
{
    if (auto* line = window.findChild<QLineEdit*>(object_name(box))) {
        line->setText(QString::fromStdString(value));
    }
}

// Sets the environment variable `name` to `value` unless it is set already.
inline void set_default_env(const char* name, const char* value)
{
    if (qEnvironmentVariableIsEmpty(name)) {
        qputenv(name, value);
    }
}

} // namespace qf::bench
