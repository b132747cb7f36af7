#pragma once

// What the Luminar fuzz targets share: database values of every storage class taken from the input in
// turn, and rows of them inserted into a table of the kit's shape.

#include "catalog-library/Catalogs/Families/Luminar/Schema/LuminarColumns.h"
#include "database/Database.h"

#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace quor::luminar_fuzz {

class Input {
public:
    // With `smallIntegers`, a share of the integers is kept below 8, so that row identifiers meet.
    Input(const std::uint8_t* data, std::size_t size, bool smallIntegers = false)
        : _data(data, size), _smallIntegers(smallIntegers) {}
    bool done() const { return _position >= _data.size(); }
    std::uint8_t byte() { return done() ? 0 : _data[_position++]; }
    DatabaseValue value() {
        const int kinds = _smallIntegers ? 7 : 6;
        int kind = byte() % kinds;
        if (_smallIntegers) {
            if (kind == 6)
                return DatabaseValue(static_cast<std::int64_t>(byte() % 8));
        }
        switch (kind) {
        case 0:
            return DatabaseValue(nullptr);
        case 1:
            return DatabaseValue(static_cast<std::int64_t>(static_cast<std::int8_t>(byte())));
        case 2: {
            std::uint64_t bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = bits << 8 | byte();
            return DatabaseValue(static_cast<std::int64_t>(bits));
        }
        case 3: {
            std::uint64_t bits = 0;
            for (int i = 0; i < 8; ++i)
                bits = bits << 8 | byte();
            double real;
            std::memcpy(&real, &bits, sizeof real);
            return DatabaseValue(real);
        }
        case 4:
            return DatabaseValue(text());
        default: {
            const std::string bytes = text();
            return DatabaseValue(Bytes(bytes.begin(), bytes.end()));
        }
        }
    }

private:
    std::string text() {
        const std::size_t length = byte() % 24;
        std::string text;
        for (std::size_t i = 0; i < length; ++i)
            text.push_back(static_cast<char>(byte()));
        return text;
    }

    std::span<const std::uint8_t> _data;
    std::size_t _position = 0;
    bool _smallIntegers = false;
};

// One to three rows of input values, every column of the table given; a row the table refuses (an
// identifier that is no integer, or one already taken) is left out.
inline void fill(Database& db, const luminar_columns::TableShape& table, Input& input) {
    std::string names;
    std::string marks;
    for (const auto& column : table.columns) {
        names += (names.empty() ? "" : ", ") + luminar_columns::quotedName(column.name);
        marks += marks.empty() ? "?" : ", ?";
    }
    const std::string sql =
        "INSERT INTO " + luminar_columns::quotedName(table.name) + " (" + names + ") VALUES (" + marks + ")";
    const int rows = 1 + input.byte() % 3;
    for (int row = 0; row < rows && !input.done(); ++row) {
        StatementArguments arguments;
        for (std::size_t i = 0; i < table.columns.size(); ++i)
            arguments.append(input.value());
        try {
            db.execute(sql, arguments);
        } catch (const DatabaseError&) {
        }
    }
}

} // namespace quor::luminar_fuzz
