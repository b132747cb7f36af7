#pragma once

// The control library's own resources, texts and logger.
//
// The library ships one resource bundle, the folder "QuorUIKit_QuorUIKit.bundle": its string table
// ("en.strings.json"), its icon fonts and their glyph tables ("Fonts/"). It is looked for, once per
// process, in three places in this order:
//   1. the application's resource folder (Bundle::main()),
//   2. the folder "resources" beside the executable that holds the library's code,
//   3. the folder of the executable itself;
// the first place that holds it wins. Without it the library cannot draw its icons or show its
// texts: the process stops with "unable to find bundle named QuorUIKit_QuorUIKit" (an installation
// fault, not a user error).
//
// Images and colours named by the screens ("LineColor", "TimeLineTooltipStroke", "AboutBackground",
// …) belong to the application, not to this library: `namedColor` and `namedImage` look in the
// application's resource folder ("Colors.json", a JSON object of "#rrggbb" or "#aarrggbb" texts;
// "Images/<name>.png") unless the application registered the value in code first. Names are plain
// names only (letters, digits, "_", "-", "." and blanks, not starting with "."), so a name can never
// reach another folder.

#include "core/Base/Logger.h"
#include "platform/Bundle/Bundle.h"

#include <QColor>
#include <QImage>
#include <QString>

#include <filesystem>
#include <optional>
#include <vector>

namespace quor::uikit {

inline constexpr const char* kUIKitBundleName = "QuorUIKit_QuorUIKit";

// The first candidate folder that holds "QuorUIKit_QuorUIKit.bundle"; empty candidates are skipped.
std::optional<std::filesystem::path>
locateResourceBundle(const std::vector<std::optional<std::filesystem::path>>& candidates);

// The library's resource bundle; found at first use (the process stops when it is nowhere).
const Bundle& uiKitResourceBundle();

struct QuorUIKitConstants {
    // The bundle whose "en.strings.json" holds the library's texts: the resource bundle itself.
    static const Bundle& localizationBundle();
};

// The library's logger, "UIKitLogger", created without destinations; the application may add some.
Logger& uiKitLogger();

// The library's text for `key`; without an entry the fallback, or the key when there is none.
QString uiKitLocalized(const QString& key, const QString& comment);
QString uiKitLocalized(const QString& key, const QString& comment, const QString& fallback);

// Whether `name` is a plain resource name (see above).
bool isPlainResourceName(const QString& name);

// The application's named colours and images.
std::optional<QColor> namedColor(const QString& name);
QImage namedImage(const QString& name);
// Registers a value in code (the application at start-up, tests, the gallery); an invalid colour or
// a null image removes the registration.
void setNamedColor(const QString& name, const QColor& color);
void setNamedImage(const QString& name, const QImage& image);

} // namespace quor::uikit
