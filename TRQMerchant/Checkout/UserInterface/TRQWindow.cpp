/*
 * Builds a shared window and registers it with the application before handing it out.
 */
#include "TRQMerchant/Checkout/UserInterface/TRQWindow.h"

std::shared_ptr<TRQWindow> TRQWindow::create(platform::ui::Rect frame) {
    auto window = std::make_shared<TRQWindow>(frame);
    window->registerWithApplication();
    return window;
}
