// A web view's configuration: its user-content controller, which holds the
// user scripts injected into every page (at the start or the end of the
// document, in the main frame only or in every frame).
//
// Thread-safety: main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

struct UserScript {
    enum class InjectionTime { AtDocumentStart = 0, AtDocumentEnd = 1 };

    std::string source;
    InjectionTime injectionTime = InjectionTime::AtDocumentEnd;
    bool forMainFrameOnly = true;

    bool operator==(const UserScript&) const = default;
};

class UserContentController {
public:
    static std::shared_ptr<UserContentController> create() { return std::make_shared<UserContentController>(); }

    void addUserScript(UserScript script) { scripts_.push_back(std::move(script)); }
    void removeAllUserScripts() { scripts_.clear(); }
    const std::vector<UserScript>& userScripts() const { return scripts_; }

private:
    std::vector<UserScript> scripts_;
};

class WebViewConfiguration {
public:
    static std::shared_ptr<WebViewConfiguration> create();

    const std::shared_ptr<UserContentController>& userContentController() const { return contentController_; }
    void setUserContentController(std::shared_ptr<UserContentController> controller);

private:
    std::shared_ptr<UserContentController> contentController_ = UserContentController::create();
};

}  // namespace platform::ui
