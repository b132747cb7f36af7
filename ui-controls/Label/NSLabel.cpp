/*
 * Shows plain text or icon glyphs in a QLabel and keeps its own copies of what was set. The label
 * text and the attributed text are stored separately but share the one text QLabel displays, so
 * the setter called last decides what is seen. Icons are resolved through the process-wide
 * registry, which each constructor fills with the built-in fonts; IconLabel renders its icon text
 * on top of this.
 */
#include "ui-controls/Label/NSLabel.h"

#include "ui-controls/ImageHelpers/ImageUtils.h"

#include <QPalette>

namespace quor::uikit {

NSLabel::NSLabel(QWidget* parent) : QLabel(parent) {
    for (const QString& name : IconFont::builtInNames()) {
        availableFontIcons[name] = IconFont::builtIn(name);
    }
    setTextFormat(Qt::PlainText);
    // This must follow the filling of availableFontIcons, which it copies to the registry. Every
    // new label writes the built-in names again, replacing whatever else was registered under
    // them.
    registerFontIcons();
    // A label: no frame, no background, nothing to edit or select.
    setFrameShape(QFrame::NoFrame);
    setAutoFillBackground(false);
    setTextInteractionFlags(Qt::NoTextInteraction);
}

NSLabel* NSLabel::labelWithString(const QString& string, QWidget* parent) {
    auto* label = new NSLabel(parent);
    label->setLabelText(string);
    return label;
}

void NSLabel::setAttributedText(std::optional<AttributedString> attributedText) {
    _attributedText = std::move(attributedText);
    setText(_attributedText ? _attributedText->text : QString());
}

void NSLabel::setLabelText(const QString& text) {
    _text = text;
    setText(text);
}

void NSLabel::setNumberOfLines(qint64 lines) {
    _numberOfLines = lines;
    setWordWrap(lines != 1);
}

void NSLabel::setTextAlignment(Qt::Alignment alignment) {
    _textAlignment = alignment;
    // The label's present vertical alignment is carried over: AlignRight on a vertically centred
    // label gives AlignRight with AlignVCenter.
    setAlignment(alignment | (this->alignment() & Qt::AlignVertical_Mask));
}

void NSLabel::registerFontIcons() {
    for (const auto& [key, font] : availableFontIcons) {
        IconFontRegistry::set(key, font);
    }
}

void NSLabel::applyIconText() {
    QString text = _text;
    text.replace(QLatin1Char('-'), QLatin1Char('_'));
    // Only the attributed text changes; _text keeps the original spelling. A font sized in pixels
    // reports a point size of -1, for which IconFont::font() leaves the default size.
    setAttributedText(renderIconText(text, font().pointSizeF()));
}

QSizeF NSLabel::showIcon(const QString& fontName, const QString& iconName, const QColor& color, double size) {
    const auto iconFont = IconFontRegistry::get(fontName);
    if (!iconFont) {
        setHidden(true);
        return {0, 0};
    }
    setHidden(false);
    setTextColor(color);
    // The icon font has to be set before the text is measured below, because the returned size is
    // computed with font().
    setFont(iconFont->font(size));
    const auto& glyphs = iconFont->glyphs();
    if (const auto it = glyphs.find(iconName); !glyphs.empty() && it != glyphs.end()) {
        setLabelText(it->second);
    } else {
        // Separator variants: each one turns one kind of separator into another; within one kind the
        // first hit is taken, and a later kind's hit replaces an earlier one.
        static const QChar separators[] = {QLatin1Char('-'), QLatin1Char('.'), QLatin1Char('_')};
        for (const QChar a : separators) {
            for (const QChar b : separators) {
                if (a == b) {
                    continue;
                }
                // For "map-marker" the first pass tries "map.marker" and then "map_marker";
                // replacing a separator the name lacks just repeats the original name.
                const QString variant = QString(iconName).replace(a, b);
                if (const auto found = glyphs.find(variant); !glyphs.empty() && found != glyphs.end()) {
                    setLabelText(found->second);
                    break;
                }
            }
        }
    }
    if (_text.isEmpty()) {
        return {0, 0};
    }
    return ImageUtils::textSize(_text, font());
}

QColor NSLabel::textColor() const {
    return palette().color(QPalette::WindowText);
}

void NSLabel::setTextColor(const QColor& color) {
    QPalette p = palette();
    // QLabel draws plain text with WindowText, which is also the role textColor() reads; Text is
    // kept equal to it.
    p.setColor(QPalette::WindowText, color);
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

IconLabel::IconLabel(QWidget* parent) : NSLabel(parent) {}

void IconLabel::setIcon(const QString& icon) {
    _icon = icon;
    // The label text must be set first, since applyIconText() reads it. Afterwards labelText()
    // still holds the icon code, while the widget displays the rendered characters.
    setLabelText(icon);
    applyIconText();
}

} // namespace quor::uikit
