#pragma once

// The library's text label: a read-only label without border or background that keeps its own copy
// of the text, the attributed text, the line limit and the alignment, and can show one glyph of an
// icon font. Text is always shown as plain text: names of volumes and catalogs reach labels, and
// must never be read as markup.

#include "ui-controls/Foundation/AttributedString.h"
#include "ui-controls/Label/IconFont.h"

#include <QColor>
#include <QLabel>

#include <map>
#include <memory>
#include <optional>

namespace quor::uikit {

class NSLabel : public QLabel {
    Q_OBJECT
public:
    explicit NSLabel(QWidget* parent = nullptr);
    // A label showing `string` (the class factory of label strings).
    static NSLabel* labelWithString(const QString& string, QWidget* parent = nullptr);

    // The icon fonts this label registers: the seven built-in names.
    std::map<QString, std::shared_ptr<IconFont>> availableFontIcons;

    const std::optional<AttributedString>& attributedText() const { return _attributedText; }
    // Stores the value and shows its characters only (fonts and colours inside it are not shown).
    void setAttributedText(std::optional<AttributedString> attributedText);

    const QString& labelText() const { return _text; }
    void setLabelText(const QString& text);

    qint64 numberOfLines() const { return _numberOfLines; }
    // 1 keeps the label on one line; any other value lets it wrap.
    void setNumberOfLines(qint64 lines);

    Qt::Alignment textAlignment() const { return _textAlignment; }
    void setTextAlignment(Qt::Alignment alignment);

    // Writes every entry of availableFontIcons into the process-wide registry.
    void registerFontIcons();
    // Renders labelText() (with every "-" read as "_") as icon glyphs into attributedText().
    void applyIconText();
    // Shows the icon `iconName` of the registered font `fontName` in `color` at `size` points and
    // returns the size its text takes; an unknown font hides the label and gives a zero size.
    QSizeF showIcon(const QString& fontName, const QString& iconName, const QColor& color, double size);

    QColor textColor() const;
    void setTextColor(const QColor& color);

private:
    std::optional<AttributedString> _attributedText;
    QString _text;
    qint64 _numberOfLines = 1;
    Qt::Alignment _textAlignment = Qt::AlignLeft;
};

// A label whose one property, `Icon`, holds an icon text that it renders when set.
class IconLabel : public NSLabel {
    Q_OBJECT
    Q_PROPERTY(QString Icon READ icon WRITE setIcon)
public:
    explicit IconLabel(QWidget* parent = nullptr);
    const QString& icon() const { return _icon; }
    void setIcon(const QString& icon);

private:
    QString _icon;
};

} // namespace quor::uikit
