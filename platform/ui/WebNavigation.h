// What a web view's navigation delegate is told about: the request a
// navigation loads, the action that started it, the policy answer, and the
// navigation itself (an identity handed to each callback of one page).
//
// Value types, except WebNavigation (compared by identity).
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/foundation/URL.h"

namespace platform::ui {

// A page request: what a web view loads.
struct WebRequest {
    explicit WebRequest(URL requestURL) : url(std::move(requestURL)) {}

    URL url;
    std::string method = "GET";
    std::map<std::string, std::string> headers;
    double timeoutInterval = 60;
};

enum class NavigationType {
    LinkActivated = 0,
    FormSubmitted = 1,
    BackForward = 2,
    Reload = 3,
    FormResubmitted = 4,
    Other = -1
};

enum class NavigationActionPolicy { Cancel = 0, Allow = 1 };

struct NavigationAction {
    WebRequest request;
    NavigationType navigationType = NavigationType::Other;
    bool targetsMainFrame = true;
};

// One navigation (one page load) of a web view.
class WebNavigation {
public:
    explicit WebNavigation(URL url) : url_(std::move(url)) {}
    WebNavigation(const WebNavigation&) = delete;
    WebNavigation& operator=(const WebNavigation&) = delete;

    const URL& url() const { return url_; }

private:
    URL url_;
};

}  // namespace platform::ui
