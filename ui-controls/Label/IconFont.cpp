/*
 * Finds icon fonts by name, loads their font files and glyph tables on demand, and replaces icon
 * codes in a text with glyphs. Built-in fonts come from a fixed table and are cached by name; the
 * registry is a separate map that callers fill, and renderIconText consults only that one. A font
 * must therefore be registered before its codes are rendered. Creating or registering a font reads
 * no file: that happens at the first call of font() or glyphs().
 */
#include "ui-controls/Label/IconFont.h"

#include "ui-controls/Foundation/UIKitResources.h"

#include <QFile>
#include <QFontDatabase>
#include <QStringList>

namespace quor::uikit {

namespace {

// Both files are names within the "Fonts" folder of the resource bundle. Several rows may name the
// same pair, as "octicons" and "themify" do.
struct BuiltIn {
    const char* name;
    const char* fontFile;
    const char* glyphTable;
};

// Which Debian font serves each name (see the header).
const BuiltIn kBuiltIns[] = {
    {"FontAwesome", "fontawesome-webfont.ttf", "FontAwesome.glyphs"},
    {"Icons", "materialdesignicons-webfont.ttf", "MaterialDesignIcons.glyphs"},
    {"Ionicons", "elusiveicons-webfont.ttf", "ElusiveIcons.glyphs"},
    {"octicons", "forkawesome-webfont.ttf", "ForkAwesome.glyphs"},
    {"themify", "forkawesome-webfont.ttf", "ForkAwesome.glyphs"},
    {"map-icons", "materialdesignicons-webfont.ttf", "MaterialDesignIcons.glyphs"},
    {"Material Icons", "MaterialIcons-Regular.ttf", "MaterialIcons.glyphs"},
};

std::optional<QString> bundleFile(const QString& fileName) {
    const auto path = uiKitResourceBundle().url(fileName.toStdString(), {}, "Fonts");
    if (!path) {
        return std::nullopt;
    }
    return QString::fromStdString(path->string());
}

// Font files are loaded once per process, whichever names share them.
QString familyOfFile(const QString& fileName) {
    // Failures are remembered too: a file that gives no family is stored with an empty one, so its
    // error is logged once and the load is not tried again.
    static std::map<QString, QString> families;
    if (const auto it = families.find(fileName); it != families.end()) {
        return it->second;
    }
    QString family;
    if (const auto path = bundleFile(fileName)) {
        const int id = QFontDatabase::addApplicationFont(*path);
        const QStringList loaded = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (!loaded.isEmpty()) {
            family = loaded.front();
        }
    }
    if (family.isEmpty()) {
        QUOR_LOG_ERROR(uiKitLogger(), "Cannot load the icon font file {}", fileName.toStdString());
    }
    families[fileName] = family;
    return family;
}

// Each usable line is an icon name, a tab and a hexadecimal code point; other lines are skipped.
// When a name occurs twice the later line wins. An unreadable file is logged and gives an empty
// table.
std::map<QString, QString> readGlyphTable(const QString& fileName) {
    std::map<QString, QString> glyphs;
    const auto path = bundleFile(fileName);
    QFile file(path.value_or(QString()));
    if (!path || !file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QUOR_LOG_ERROR(uiKitLogger(), "Cannot read the glyph table {}", fileName.toStdString());
        return glyphs;
    }
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        const auto tab = line.indexOf(QLatin1Char('\t'));
        if (tab <= 0) {
            continue;
        }
        bool ok = false;
        const uint code = line.mid(tab + 1).toUInt(&ok, 16);
        // Zero and values beyond the last Unicode code point are refused. A code above FFFF, such
        // as F0004, becomes a surrogate pair, so a glyph string can hold two QChars and must not
        // be treated as a single one.
        if (ok && code > 0 && code <= 0x10FFFF) {
            const char32_t character = code;
            glyphs[line.left(tab)] = QString::fromUcs4(&character, 1);
        }
    }
    return glyphs;
}

std::map<QString, std::shared_ptr<IconFont>>& registry() {
    // Being local to the function, the map is built at first use and so is ready even for calls
    // made during static initialisation.
    static std::map<QString, std::shared_ptr<IconFont>> fonts;
    return fonts;
}

QString normalized(QString name) {
    return name.replace(QLatin1Char('-'), QLatin1Char('_'));
}

} // namespace

IconFont::IconFont(QString name, QString fontFile, QString glyphTableFile)
    : _name(std::move(name)), _fontFile(std::move(fontFile)), _glyphTableFile(std::move(glyphTableFile)) {}

// Family and glyphs are filled from the start, so the lazy loading in font() and glyphs() never
// runs and the empty file names are never looked up.
IconFont::IconFont(QString name, QString family, std::map<QString, QString> glyphs)
    : _name(std::move(name)), _family(std::move(family)), _glyphs(std::move(glyphs)) {}

QFont IconFont::font(double pointSize) const {
    if (!_family) {
        _family = familyOfFile(_fontFile);
    }
    QFont font(*_family);
    // A size of zero or less leaves the default size of QFont in place, since Qt accepts only
    // positive point sizes.
    if (pointSize > 0) {
        font.setPointSizeF(pointSize);
    }
    // Without this Qt could take a glyph that the icon font lacks from another font.
    font.setStyleStrategy(QFont::NoFontMerging);
    return font;
}

// The table is read once and then kept, even when reading failed and it is empty. The returned
// reference is valid as long as this IconFont lives.
const std::map<QString, QString>& IconFont::glyphs() const {
    if (!_glyphs) {
        _glyphs = readGlyphTable(_glyphTableFile);
    }
    return *_glyphs;
}

// Repeated calls with one name return the same object, so its loaded table is shared by every
// holder. This cache is independent of the registry: IconFontRegistry::clear() does not empty it.
// Names are compared exactly, including case and separators.
std::shared_ptr<IconFont> IconFont::builtIn(const QString& name) {
    static std::map<QString, std::shared_ptr<IconFont>> fonts;
    if (const auto it = fonts.find(name); it != fonts.end()) {
        return it->second;
    }
    for (const auto& entry : kBuiltIns) {
        if (name == QLatin1String(entry.name)) {
            auto font = std::make_shared<IconFont>(name, QString::fromLatin1(entry.fontFile),
                                                   QString::fromLatin1(entry.glyphTable));
            fonts[name] = font;
            return font;
        }
    }
    return nullptr;
}

const std::vector<QString>& IconFont::builtInNames() {
    static const std::vector<QString> names = [] {
        std::vector<QString> list;
        for (const auto& entry : kBuiltIns) {
            list.push_back(QString::fromLatin1(entry.name));
        }
        return list;
    }();
    return names;
}

void IconFontRegistry::set(const QString& key, std::shared_ptr<IconFont> font) {
    registry()[key] = std::move(font);
}

std::shared_ptr<IconFont> IconFontRegistry::get(const QString& key) {
    const auto it = registry().find(key);
    return it == registry().end() ? nullptr : it->second;
}

void IconFontRegistry::clear() {
    registry().clear();
}

// Scans from left to right, copying plain stretches and resolving each code in turn. In "Go
// {{map_icons:map_marker}}!" the code opens at 3 and closes at 25, its 20 inner characters are
// split at the colon, and scanning goes on at 27 with "!".
AttributedString renderIconText(const QString& text, double pointSize) {
    AttributedString result;
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype open = text.indexOf(QStringLiteral("{{"), position);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QStringLiteral("}}"), open + 2);
        // An opening without a closing is ordinary text, so the whole remainder is copied and the
        // scan ends.
        if (open < 0 || close < 0) {
            result.append(text.mid(position));
            break;
        }
        result.append(text.mid(position, open - position));
        const QString code = text.mid(open + 2, close - open - 2);
        const qsizetype colon = code.indexOf(QLatin1Char(':'));
        std::shared_ptr<IconFont> font;
        if (colon > 0) {
            const QString wanted = normalized(code.left(colon));
            for (const auto& [key, registered] : registry()) {
                // Both sides are normalised, so either separator matches. If two registered keys
                // differ only in separators, the first in the map's sort order is used.
                if (normalized(key) == wanted) {
                    font = registered;
                    break;
                }
            }
        }
        std::optional<QString> glyph;
        if (font) {
            const QString name = code.mid(colon + 1);
            const auto& glyphs = font->glyphs();
            // The name as written is tried first, then with all separators as "-", then all as
            // "_": "a-b_c" tries "a-b_c", "a-b-c" and "a_b_c".
            for (const QString& candidate : {name, QString(name).replace(QLatin1Char('_'), QLatin1Char('-')),
                                             QString(name).replace(QLatin1Char('-'), QLatin1Char('_'))}) {
                if (const auto it = glyphs.find(candidate); it != glyphs.end()) {
                    glyph = it->second;
                    break;
                }
            }
        }
        if (glyph) {
            result.append(*glyph, font->font(pointSize));
        } else {
            // An unresolved code is copied with its braces, so it stays visible in the result.
            result.append(text.mid(open, close + 2 - open));
        }
        position = close + 2;
    }
    return result;
}

} // namespace quor::uikit
