#include "adapters/qt/system_clock.h"

#include <QDateTime>
#include <QRegularExpression>

namespace qf {

namespace {

QDateTime to_qt(const LocalDateTime& t)
{
    return QDateTime(QDate(t.year, t.month, t.day), QTime(t.hour, t.minute, t.second));
}

} // namespace

SystemClock::SystemClock(const QLocale& locale)
    : m_locale(locale), m_time_format(time_format(locale)), m_date_format(date_format(locale))
{
    m_elapsed.start();
}

QString SystemClock::time_format(const QLocale& locale)
{
    // The long format is the one with seconds; its time-zone field ("t") is no part of a clock time.
    QString format = locale.timeFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("\\s*\\bt+\\b")));
    return plain_blanks(format).trimmed();
}

QString SystemClock::plain_blanks(QString text)
{
    static const QRegularExpression blanks(QStringLiteral("[\\x{00A0}\\x{2007}\\x{2009}\\x{202F}]"));
    return text.replace(blanks, QStringLiteral(" "));
}

QString SystemClock::date_format(const QLocale& locale)
{
    // Run folders and picture names are made of the date's digits; a short format that spells the month
    // (the C locale's "d MMM yyyy", when no language is set) gives it as a number instead.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    format.replace(QRegularExpression(QStringLiteral("M{3,}")), QStringLiteral("MM"));
    return plain_blanks(format);
}

LocalDateTime SystemClock::now() const
{
    const QDateTime current = QDateTime::currentDateTime();
    const QDate date = current.date();
    const QTime time = current.time();
    return {date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()};
}

int SystemClock::utc_offset_seconds(const LocalDateTime& t) const
{
    return to_qt(t).offsetFromUtc();
}

std::int64_t SystemClock::monotonic_ms() const
{
    return m_elapsed.elapsed();
}

std::string SystemClock::time_text(const LocalDateTime& t) const
{
    return plain_blanks(m_locale.toString(to_qt(t).time(), m_time_format)).toStdString();
}

std::string SystemClock::short_date_text(const LocalDateTime& t) const
{
    return plain_blanks(m_locale.toString(to_qt(t).date(), m_date_format)).toStdString();
}

} // namespace qf
