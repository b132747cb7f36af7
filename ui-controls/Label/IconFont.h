#pragma once

// The icon-font facility of the labels: icon fonts with their glyph tables, a process-wide registry
// of them by name, and a renderer that turns icon codes inside a text into glyphs.
//
// The fonts are Debian's icon fonts, copied with their glyph tables (generated at build time from
// each package's style sheet or icon list) into the library's resource bundle, folder "Fonts". The
// seven names that the labels know map to them as follows (README.md of ui-controls has the table
// and the licences):
//   "FontAwesome"    Font Awesome 4.7         "themify", "octicons"  Fork Awesome
//   "Material Icons" Material Icons           "Icons", "map-icons"   Material Design Icons
//   "Ionicons"       Elusive Icons
// A font file is loaded into Qt's font database the first time a font of it is asked for.
//
// Icon codes in a text are written "{{FontName:icon-name}}"; "-" and "_" are the same in both
// parts, so "{{map_icons:map_marker}}" finds "map-marker" of "map-icons".

#include "ui-controls/Foundation/AttributedString.h"

#include <QFont>
#include <QString>

#include <map>
#include <memory>
#include <optional>

namespace quor::uikit {

class IconFont {
public:
    // A font over a font file and a glyph table file of the resource bundle's "Fonts" folder.
    IconFont(QString name, QString fontFile, QString glyphTableFile);
    // A font with a table given in code (tests); `family` is a family already known to Qt.
    IconFont(QString name, QString family, std::map<QString, QString> glyphs);

    const QString& name() const { return _name; }
    // The font that draws this icon font at `pointSize`.
    QFont font(double pointSize) const;
    // Icon names to glyph strings (the glyph's character).
    const std::map<QString, QString>& glyphs() const;

    // The seven fonts the labels register, by name; nullptr for any other name.
    static std::shared_ptr<IconFont> builtIn(const QString& name);
    static const std::vector<QString>& builtInNames();

private:
    QString _name;
    QString _fontFile;
    QString _glyphTableFile;
    mutable std::optional<QString> _family;
    mutable std::optional<std::map<QString, QString>> _glyphs;
};

// The process-wide registry, empty until labels (or the application) register fonts.
struct IconFontRegistry {
    static void set(const QString& key, std::shared_ptr<IconFont> font);
    static std::shared_ptr<IconFont> get(const QString& key);
    static void clear();
};

// `text` with every icon code of a registered font replaced by its glyph in that font at
// `pointSize`; other characters, and codes of unknown fonts or names, stay as they are.
AttributedString renderIconText(const QString& text, double pointSize);

} // namespace quor::uikit
