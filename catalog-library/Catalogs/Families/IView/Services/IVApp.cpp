/*
 * Hands out one shared, immutable instance of each application descriptor, built thread-safely on
 * the first call and returned by reference afterwards.
 */
#include "catalog-library/Catalogs/Families/IView/Services/IVApp.h"

namespace quor {

const std::shared_ptr<const IVApp>& IVApp::shared() {
    static const std::shared_ptr<const IVApp> app = std::make_shared<const IVApp>();
    return app;
}

const std::shared_ptr<const MediaProApp>& MediaProApp::shared() {
    static const std::shared_ptr<const MediaProApp> app = std::make_shared<const MediaProApp>();
    return app;
}

} // namespace quor
