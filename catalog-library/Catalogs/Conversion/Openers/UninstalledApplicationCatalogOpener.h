#pragma once

// The base of the openers of applications that do not exist on Linux (Aperture, the Luminar
// applications, Photos): each family's opener, in its Services/, derives from it. Such an opener
// answers targetAppIsNotInstalled unless it knows better, and never reports its catalog open.

#include "catalog-library/Catalogs/Conversion/Openers/CatalogOpener.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace quor {

template <CatalogType Type>
class UninstalledApplicationCatalogOpener : public CatalogOpener {
public:
    CatalogType catalogType() const override { return Type; }
    void openVersion(const std::string&, const Completion& completion) override {
        completion(Unexpected(CatalogOpenError(CatalogOpenError::Code::targetAppIsNotInstalled)));
    }
    bool isCatalogOpen() const override { return false; }
    const std::string& path() const { return _path; }

protected:
    explicit UninstalledApplicationCatalogOpener(std::string path) : _path(std::move(path)) {}
    // Whether anything (a file, a folder, a dangling link) is at the path: the openers' makers decline
    // a path where nothing is.
    static bool somethingAt(const std::string& path) {
        std::error_code error;
        return std::filesystem::exists(std::filesystem::symlink_status(path, error));
    }
    std::string _path;
};

} // namespace quor
