#pragma once

// Handing a catalog to the application that owns it: whether that application has the catalog open
// and asking it to show one item. One opener per application, named in its kind's registry row;
// CatalogOpenerFactory looks at a path and builds the opener of the catalog found there. On Linux none of the
// photo applications runs, so their openers answer targetAppIsNotInstalled; a single image file is revealed
// with xdg-open.

#include "catalog-library/Catalogs/Model/CatalogError.h"
#include "catalog-library/Catalogs/Model/CatalogFamily.h"
#include "catalog-library/Catalogs/Model/CatalogType.h"
#include "core/Base/Expected.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

namespace quor {

class CatalogOpener {
public:
    using Result = Expected<std::string, CatalogOpenError>;
    using Completion = std::function<void(const Result& result)>;

    virtual ~CatalogOpener() = default;
    virtual CatalogType catalogType() const = 0;
    // Hands `text` (the identifier of the item to show) over; `completion` is called exactly once,
    // before the call returns, with the catalog path or the failure.
    virtual void openVersion(const std::string& text, const Completion& completion) = 0;
    // Whether the application has the catalog open right now.
    virtual bool isCatalogOpen() const = 0;
};

// The outcome of one attempt to open a catalog in its application.
class CatalogOpenerActionStatus {
public:
    enum class Case { Error, OK, AppIsAlreadyOpen };

    static CatalogOpenerActionStatus error(std::shared_ptr<const std::exception> error) {
        return CatalogOpenerActionStatus(Case::Error, std::move(error));
    }
    static CatalogOpenerActionStatus ok() { return CatalogOpenerActionStatus(Case::OK, nullptr); }
    static CatalogOpenerActionStatus appIsAlreadyOpen() {
        return CatalogOpenerActionStatus(Case::AppIsAlreadyOpen, nullptr);
    }

    Case kind() const { return _case; }
    const std::shared_ptr<const std::exception>& carriedError() const { return _error; }
    // "OK (error = -)", "Error (error = <the error's description>)".
    std::string description() const;

private:
    CatalogOpenerActionStatus(Case kind, std::shared_ptr<const std::exception> error)
        : _case(kind), _error(std::move(error)) {}
    Case _case;
    std::shared_ptr<const std::exception> _error;
};

class CatalogOpenerFactory {
public:
    // The opener of the catalog at `path`, chosen by the registry rows' opener extensions (a package's
    // among the package rows, a file's among the others, then a single image file). Throws
    // CatalogError: cannotLoad when nothing is there, insufficientFilePrivileges when it cannot be
    // read, unsupportedCatalogType for a kind without an opener. Nothing (and no error) when the
    // chosen opener declines the path (a legacy Photos library package always). Extensions compare
    // exactly, except that image kinds ignore letter case.
    static std::unique_ptr<CatalogOpener> getCatalogOpener(const std::string& path);
};

// The registry row's opener maker of an opener class whose static make(path) answers an optional.
template <class Opener>
CatalogOpenerMaker catalogOpenerMaker() {
    return [](const std::string& path) -> std::unique_ptr<CatalogOpener> {
        if (auto opener = Opener::make(path))
            return std::make_unique<Opener>(std::move(*opener));
        return nullptr;
    };
}

} // namespace quor
