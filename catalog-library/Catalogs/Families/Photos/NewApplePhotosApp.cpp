/*
 * Hands callers one shared descriptor, made on the first call and kept until exit.
 */
#include "catalog-library/Catalogs/Families/Photos/NewApplePhotosApp.h"

namespace quor {

const std::shared_ptr<const NewApplePhotosApp>& NewApplePhotosApp::shared() {
    static const std::shared_ptr<const NewApplePhotosApp> app = std::make_shared<const NewApplePhotosApp>();
    return app;
}

} // namespace quor
