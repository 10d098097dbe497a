#pragma once

#include "core/ports/clock.h"

#include <QElapsedTimer>
#include <QLocale>
#include <QString>

namespace qf {

// The user's clock: local time, a monotonic elapsed clock, and the time and short date formats of
// the system locale (or of a locale given for tests).
class SystemClock final : public Clock
{
public:
    explicit SystemClock(const QLocale& locale = QLocale::system());

    LocalDateTime now() const override;
    int utc_offset_seconds(const LocalDateTime& t) const override;
    std::int64_t monotonic_ms() const override;
    std::string time_text(const LocalDateTime& t) const override;
    std::string short_date_text(const LocalDateTime& t) const override;

    // The locale's time format with seconds and without the time zone ("HH:mm:ss", "h:mm:ss AP").
    static QString time_format(const QLocale& locale);
    // The locale's short date format, with the month always in digits.
    static QString date_format(const QLocale& locale);
    // `text` with every special blank (no-break, narrow no-break, thin, figure space) made a plain space:
    // newer locale data puts a narrow no-break space before AM/PM, which no run folder name may hold.
    static QString plain_blanks(QString text);

private:
    QLocale m_locale;
    QString m_time_format;
    QString m_date_format;
    QElapsedTimer m_elapsed;
};

} // namespace qf
