/*
 * Finds the resource bundle and serves localized strings, colours and images by name. Strings come
 * from the library's bundle, while colours and images come from the main bundle unless one was
 * registered at run time. The bundle, the string table and the colour table are loaded on first
 * use and kept for the rest of the process, so later changes to those files are not seen.
 */
#include "ui-controls/Foundation/UIKitResources.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>

namespace quor::uikit {

namespace fs = std::filesystem;

namespace {

std::string bundleFolderName() {
    return std::string(kUIKitBundleName) + ".bundle";
}

// A file that cannot be opened, does not parse or holds something other than an object gives an
// empty object, so callers treat these cases like a missing key.
QJsonObject readJsonObject(const fs::path& file) {
    QFile input(QString::fromStdString(file.string()));
    if (!input.open(QIODevice::ReadOnly)) {
        return {};
    }
    const QJsonDocument document = QJsonDocument::fromJson(input.readAll());
    return document.isObject() ? document.object() : QJsonObject();
}

// A function-local static exists from its first use, whatever the order in which other statics are
// initialised.
std::map<QString, QColor>& registeredColors() {
    static std::map<QString, QColor> colors;
    return colors;
}

std::map<QString, QImage>& registeredImages() {
    static std::map<QString, QImage> images;
    return images;
}

} // namespace

// The order of the candidates is their priority: the first one holding the bundle folder wins.
// Absent and empty entries are skipped, and the error code overload makes an unreadable path count
// as no match instead of throwing.
std::optional<fs::path> locateResourceBundle(const std::vector<std::optional<fs::path>>& candidates) {
    for (const auto& candidate : candidates) {
        if (!candidate || candidate->empty()) {
            continue;
        }
        const fs::path folder = *candidate / bundleFolderName();
        std::error_code ec;
        if (fs::is_directory(folder, ec)) {
            return folder;
        }
    }
    return std::nullopt;
}

const Bundle& uiKitResourceBundle() {
    // The search runs once. It tries the main bundle's resources, then a resources folder beside
    // the executable, then the executable's own folder; if none has the bundle, the process ends
    // here, so callers always get a usable reference.
    static const Bundle bundle = [] {
        const auto executable = Bundle::executableFolder();
        std::vector<std::optional<fs::path>> candidates{
            Bundle::main().resourceURL(),
            executable ? std::optional<fs::path>(*executable / "resources") : std::nullopt,
            executable,
        };
        if (auto folder = locateResourceBundle(candidates)) {
            return Bundle(*folder);
        }
        std::fprintf(stderr, "unable to find bundle named %s\n", kUIKitBundleName);
        std::abort();
    }();
    return bundle;
}

const Bundle& QuorUIKitConstants::localizationBundle() {
    static const Bundle& bundle = uiKitResourceBundle();
    return bundle;
}

Logger& uiKitLogger() {
    static Logger* logger = new Logger("UIKitLogger"); // used until the very end of the process
    return *logger;
}

namespace {

const QJsonObject& stringTable() {
    static const QJsonObject table = [] {
        const auto file = QuorUIKitConstants::localizationBundle().url("en.strings", "json");
        return file ? readJsonObject(*file) : QJsonObject();
    }();
    return table;
}

} // namespace

QString uiKitLocalized(const QString& key, const QString& comment) {
    return uiKitLocalized(key, comment, key);
}

QString uiKitLocalized(const QString& key, const QString&, const QString& fallback) {
    // A missing key yields an undefined value, which is not a string, so it takes the fallback
    // just like an entry of another type.
    const QJsonValue value = stringTable().value(key);
    return value.isString() ? value.toString() : fallback;
}

bool isPlainResourceName(const QString& name) {
    // The first character may not be a dot, and up to 127 more may follow. "icon.small" passes;
    // ".icon", "a/b" and the empty name fail here, and "a..b" fails the second test. Image names
    // become file names, so a separator must not get through.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_\\- ][A-Za-z0-9_.\\- ]{0,127}$"));
    return plain.match(name).hasMatch() && !name.contains(QStringLiteral(".."));
}

std::optional<QColor> namedColor(const QString& name) {
    if (!isPlainResourceName(name)) {
        return std::nullopt;
    }
    // Registered colours come first and so override an entry of the same name in the file.
    if (const auto it = registeredColors().find(name); it != registeredColors().end()) {
        return it->second;
    }
    static const QJsonObject colors = [] {
        const auto file = Bundle::main().url("Colors", "json");
        return file ? readJsonObject(*file) : QJsonObject();
    }();
    const QJsonValue value = colors.value(name);
    if (!value.isString()) {
        return std::nullopt;
    }
    // Text that Qt cannot read as a colour gives an invalid one, reported as no colour: "#ff0000"
    // yields red, "#zz" yields nullopt.
    const QColor color = QColor::fromString(value.toString());
    return color.isValid() ? std::optional<QColor>(color) : std::nullopt;
}

QImage namedImage(const QString& name) {
    if (!isPlainResourceName(name)) {
        return {};
    }
    if (const auto it = registeredImages().find(name); it != registeredImages().end()) {
        return it->second;
    }
    const auto file = Bundle::main().url(name.toStdString(), "png", "Images");
    if (!file) {
        return {};
    }
    std::error_code ec;
    if (!fs::is_regular_file(*file, ec)) {
        return {};
    }
    // Read from disk on every call, unlike a registered image. A file that fails to decode gives a
    // null image, the same result as a missing one.
    return QImage(QString::fromStdString(file->string()), "PNG");
}

void setNamedColor(const QString& name, const QColor& color) {
    // An invalid colour withdraws the registration, after which lookups fall back to the file.
    // Names that the lookup would reject are ignored when registering.
    if (!color.isValid()) {
        registeredColors().erase(name);
    } else if (isPlainResourceName(name)) {
        registeredColors()[name] = color;
    }
}

void setNamedImage(const QString& name, const QImage& image) {
    // A null image likewise withdraws the registration and uncovers the bundle's own file.
    if (image.isNull()) {
        registeredImages().erase(name);
    } else if (isPlainResourceName(name)) {
        registeredImages()[name] = image;
    }
}

} // namespace quor::uikit
