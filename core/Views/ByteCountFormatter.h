#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <utility>

namespace quor {

// Turns a byte count into the text a person reads: "3 GB", "1.5 MB", "999 bytes", "Zero KB".
//
// The unit is the largest allowed one in which the count is at least 1; kilobytes are 1000 bytes
// in the file and decimal styles and 1024 in the memory and binary styles. Bytes and kilobytes
// show no fraction digits, megabytes one and larger units two, without trailing zeros; a count
// that rounds up to a whole next unit is shown in that unit ("1 MB", not "1,000 KB").
class ByteCountFormatter {
public:
    enum class CountStyle { file = 0, memory = 1, decimal = 2, binary = 3 };

    // Allowed units, combined as flags. 0 (the default) allows every unit.
    enum Units : unsigned {
        useDefault = 0,
        useBytes = 1u << 0,
        useKB = 1u << 1,
        useMB = 1u << 2,
        useGB = 1u << 3,
        useTB = 1u << 4,
        usePB = 1u << 5,
        useEB = 1u << 6,
        useZB = 1u << 7,
        useYBOrHigher = 0xFF00u,
        useAll = 0xFFFFu,
    };

    explicit ByteCountFormatter(QLocale locale = QLocale()) : _locale(std::move(locale)) {}

    CountStyle countStyle() const { return _countStyle; }
    void setCountStyle(CountStyle style) { _countStyle = style; }
    unsigned allowedUnits() const { return _allowedUnits; }
    void setAllowedUnits(unsigned units) { _allowedUnits = units; }
    bool includesUnit() const { return _includesUnit; }
    void setIncludesUnit(bool includes) { _includesUnit = includes; }
    bool includesCount() const { return _includesCount; }
    void setIncludesCount(bool includes) { _includesCount = includes; }
    const QLocale& locale() const { return _locale; }

    QString string(std::int64_t byteCount) const;

    // The count's number text and unit text, for views that show them apart ("3" and "GB"); the
    // formatter's own count and unit switches are left as they were.
    std::pair<QString, QString> countAndUnit(std::int64_t byteCount) const;

private:
    QString string(std::int64_t byteCount, bool includesCount, bool includesUnit) const;

    QLocale _locale;
    CountStyle _countStyle = CountStyle::file;
    unsigned _allowedUnits = useDefault;
    bool _includesUnit = true;
    bool _includesCount = true;
};

} // namespace quor
