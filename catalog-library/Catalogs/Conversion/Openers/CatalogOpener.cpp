/*
 * Picks the opener for a path by walking the rows of the catalog family registry. getCatalogOpener
 * checks that the path exists and is readable, then openerRow matches its extension and package
 * state to a row, whose opener function builds the result. The order of these checks decides which
 * CatalogError a caller sees.
 */
#include "catalog-library/Catalogs/Conversion/Openers/CatalogOpener.h"

#include "catalog-library/Catalogs/Model/ImageType.h"
#include "core/Localization/Localized.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace quor {

namespace fs = std::filesystem;

namespace {

// The text after the last dot of the last component, empty without one.
std::string extensionOf(const std::string& path) {
    // Only the last component is searched, so "a.b/photo" gives an empty text and "photo.tar.gz"
    // gives "gz". A leading dot counts too: ".hidden" gives "hidden".
    const std::string name = fs::path(path).filename().string();
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

bool contains(const std::vector<std::string_view>& list, std::string_view value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// The row whose opener takes the extension: among the package rows for a package, among the others
// for a file, then the row that takes any image file.
const CatalogFamily* openerRow(const std::string& extension, bool isPackage) {
    // The first matching row wins, so registry order decides between rows of one form that list
    // the same extension.
    for (const auto& row : catalog_families::all()) {
        if (row.opener && (row.form == CatalogForm::package) == isPackage &&
            contains(row.openerExtensions, extension))
            return &row;
    }
    // A package never falls through to the image file row, nor does a file whose extension names
    // no known image type.
    if (isPackage ||
        image_type::fromFileExtension(std::optional<std::string_view>(extension)) == ImageType::Unknown)
        return nullptr;
    for (const auto& row : catalog_families::all()) {
        if (row.opener && row.opensImageFiles)
            return &row;
    }
    return nullptr;
}

std::string_view caseName(CatalogOpenerActionStatus::Case kind) {
    switch (kind) {
    case CatalogOpenerActionStatus::Case::Error:
        return "Error";
    case CatalogOpenerActionStatus::Case::OK:
        return "OK";
    case CatalogOpenerActionStatus::Case::AppIsAlreadyOpen:
        return "AppIsAlreadyOpen";
    }
    return "Error";
}

} // namespace

std::string CatalogOpenerActionStatus::description() const {
    std::string detail = "-";
    // "-" stands for a status other than Error; an Error that carries no exception leaves the
    // detail empty.
    if (_case == Case::Error)
        detail = _error ? _error->what() : "";
    return std::string(caseName(_case)) + " (error = " + detail + ")";
}

std::unique_ptr<CatalogOpener> CatalogOpenerFactory::getCatalogOpener(const std::string& path) {
    std::error_code error;
    // fs::status follows links, so a dangling link counts as nothing there. The error_code
    // overload keeps a failed lookup from throwing a filesystem_error in place of the
    // CatalogError.
    if (!fs::exists(fs::status(path, error)))
        throw CatalogError::cannotLoad(localized(
            "CatalogHelperFactory.NoCatalogAtPath",
            "Reason given when there is no content at the specified path", "No file at specified path."));
    if (::access(path.c_str(), R_OK) != 0)
        throw CatalogError::insufficientFilePrivileges();
    if (const auto* row = openerRow(extensionOf(path), isFilePackage(path)))
        return row->opener(path);
    throw CatalogError::unsupportedCatalogType();
}

} // namespace quor
